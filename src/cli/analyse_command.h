// "tessaline-cli analyse FILE": what the program makes of a recipients file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// Exit codes of the analyse command.
enum AnalyseExitCode {
  kAnalyseOk = 0,
  kAnalyseNotFound = 1,  // the file does not exist
  kAnalyseUsage = 64,    // the command line does not make sense
};

// args are the words after "analyse": the file's name. Prints to out, one "name: value" line
// each, the separator (tab, ;, ",", /, $, line for one value per line, none), whether the first
// line holds field names (yes/no), the field names and the first record's values joined by
// ";", the 0-based column named "Email" (-1 when none) and the record count (-1 when the file
// could not be read through). Messages go to err.
int RunAnalyseCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage line of the analyse command, for --help.
std::string AnalyseUsage();

}  // namespace tess
