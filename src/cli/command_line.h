// The command line of tessaline-cli: every command defined once on CLI11 (cli/command.h), parsed,
// and run. Its help, manual page and completions are made from the same definitions.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// Runs the words after the program's name and returns the exit code (cli/exit_codes.h). Output
// goes to out, messages to err, "qdb put" reads in. --help, anywhere on the line, prints the
// help of the command it follows on out and gives 0; a line that does not make sense is said on
// err with the command's usage, and gives 64; no words at all print the program's help on err
// and give 64. The hidden "--generate man|bash|zsh" prints the manual page or a completion
// script.
int RunCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);

// What is said after a wrong command line of command ("send", "qdb get"; "" for the program):
// its usage lines and where to read more. Throws std::out_of_range for a command that does not
// exist.
std::string CommandUsage(const std::string& command);

}  // namespace tess
