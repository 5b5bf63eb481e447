// "tessaline-cli url ...": the program's URL resolution, from the command line.
#pragma once

namespace tess {

class CommandTree;

// "resolve BASE REF" prints AbsoluteUrl(REF, BASE) and a line feed; exit code 0.
void DefineUrlCommand(CommandTree& tree);

}  // namespace tess
