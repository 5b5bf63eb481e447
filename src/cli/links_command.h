// "tessaline-cli links ...": the link verifier over the HTML version of a project or an HTML
// file, its report printed as it is written.
#pragma once

namespace tess {

class CommandTree;

// PROJECT.mlg or FILE.html. Prints the verifier's report lines, in the language of the
// settings; every link is fetched. A page read from a file has its relative links resolved
// against its folder, so they stay relative. Ctrl-C ends the request under way and the run.
// Exit codes: 0 every link answered 2xx (or there was none), 1 a link failed or the run was
// interrupted, 2 the project or file could not be read.
void DefineLinksCommand(CommandTree& tree);

}  // namespace tess
