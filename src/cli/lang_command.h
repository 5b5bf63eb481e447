// "tessaline-cli lang ...": the texts of the language files, as the program shows them.
#pragma once

namespace tess {

class CommandTree;

// "lookup KEY [--lang CODE]": the text of a message key, in the language of the settings or
// CODE. Exit codes: 0 done, 1 no file for that language.
void DefineLangCommand(CommandTree& tree);

}  // namespace tess
