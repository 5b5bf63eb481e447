// "tessaline-cli build ...": the complete message of a project, as it would be sent.
#pragma once

namespace tess {

class CommandTree;

// PROJECT.mlg [--record N] [--text-only] [-o FILE]. The message goes to out (or to the -o
// file), every line ended by CR LF. Exit codes: 0 done, 1 the project, its record or the output
// folder does not exist, 2 the project could not be read or the message built.
void DefineBuildCommand(CommandTree& tree);

}  // namespace tess
