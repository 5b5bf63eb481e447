// "tessaline-cli test ...": the test send of a project to one address, as the sending page's
// first choice does.
#pragma once

namespace tess {

class CommandTree;

// PROJECT.mlg --to ADDRESS. Prints the project's history. Exit codes: 0 the server accepted
// the message, 1 it was refused, could not be sent or the address is not valid, 2 the project
// is missing or could not be read.
void DefineTestCommand(CommandTree& tree);

}  // namespace tess
