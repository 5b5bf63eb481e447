// "tessaline-cli qdb ...": looking into and editing any record-store file.
#pragma once

#include <string>

namespace tess {

class CommandTree;

// The verbs ls, settings, get, put, del, set and compact. Record bodies go to the tree's out
// unchanged; "put" reads standard input (the tree's in) when the body comes from there. Exit
// codes: 0 done, 1 the file, key or record asked for does not exist, 2 the store raised an
// error (its message goes to err).
void DefineQdbCommand(CommandTree& tree);

// How "qdb settings" shows a setting's stored bytes: "text:..." for a text (the body ends with
// its only zero byte; backslash, CR, LF and TAB written as \\, \r, \n, \t), "bool:0" or "bool:1"
// for a 1-byte body holding 0 or 1, "int:N" for a 4-byte body, "hex:..." otherwise.
std::string DescribeSettingBody(const std::string& body);

}  // namespace tess
