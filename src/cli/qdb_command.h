// "tessaline-cli qdb ...": looking into and editing any record-store file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// Exit codes of the qdb command.
enum QdbExitCode {
  kQdbOk = 0,
  kQdbNotFound = 1,    // the file, key or record asked for does not exist
  kQdbStoreError = 2,  // the store raised an error; its message went to err
  kQdbUsage = 64,      // the command line does not make sense
};

// args are the words after "qdb". Record bodies go to out unchanged; messages go to err.
// in is read by "put" when the body comes from standard input.
int RunQdbCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err);

// The usage lines of the qdb command, for --help.
const char* QdbUsage();

// How "qdb settings" shows a setting's stored bytes: "text:..." for a text (the body ends with
// its only zero byte; backslash, CR, LF and TAB written as \\, \r, \n, \t), "bool:0" or "bool:1"
// for a 1-byte body holding 0 or 1, "int:N" for a 4-byte body, "hex:..." otherwise.
std::string DescribeSettingBody(const std::string& body);

}  // namespace tess
