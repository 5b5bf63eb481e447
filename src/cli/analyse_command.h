// "tessaline-cli analyse FILE": what the program makes of a recipients file.
#pragma once

namespace tess {

class CommandTree;

// Prints to out, one "name: value" line each, the separator (tab, ;, ",", /, $, line for one
// value per line, none), whether the first line holds field names (yes/no), the field names and
// the first record's values joined by ";", the 0-based column named "Email" (-1 when none) and
// the record count (-1 when the file could not be read through). Exit codes: 0 done, 1 the file
// does not exist.
void DefineAnalyseCommand(CommandTree& tree);

}  // namespace tess
