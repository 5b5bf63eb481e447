// "tessaline-cli blacklist ...": the program's blacklist (Blacklist.db in the program folder),
// as the "Filtres" page of the main window shows and changes it.
#pragma once

namespace tess {

class CommandTree;

// The verbs list, add, remove, import, export, domains, add-domain, remove-domain, clear and
// test. Exit codes: 0 done (test: blacklisted), 1 not blacklisted (test), an entry or address to
// remove not found, or a file that could not be read or written, 2 the blacklist could not be
// opened or saved.
void DefineBlacklistCommand(CommandTree& tree);

}  // namespace tess
