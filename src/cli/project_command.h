// "tessaline-cli project ...": making, changing and showing project files without the window.
#pragma once

namespace tess {

class CommandTree;

// "new FILE.mlg [OPTIONS]", "set FILE.mlg [OPTIONS]" and "show FILE.mlg". Exit codes: 0 done, 1
// the project or a file it names does not exist (or already exists for "new"), 2 the project
// could not be read or written.
void DefineProjectCommand(CommandTree& tree);

}  // namespace tess
