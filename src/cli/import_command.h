// "tessaline-cli import ...": a recipients file made from an address book or a database table,
// as the "Sélectionner la source" button's imports make it.
#pragma once

namespace tess {

class CommandTree;

// "vcard FILE [-o OUT]" or "sqlite DATABASE [--table NAME] [-o OUT]". Without -o the file goes
// where the program puts it (the LocalFiles folder: "Adresse book.txt", "Recipients.txt"). A
// database of several tables needs --table. Prints "recipients: N" and "target: FILE"; the
// import's messages go to err. Exit codes: 0 records written, 1 nothing imported (or the input
// missing or unreadable).
void DefineImportCommand(CommandTree& tree);

}  // namespace tess
