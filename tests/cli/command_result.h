// Running a tessaline-cli command line in-process and keeping what it wrote, for the CLI tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace tess {

struct CommandResult {
  int code;
  std::string out;
  std::string err;
};

// Runs "tessaline-cli COMMAND ARGS..." (COMMAND "" for the program's own options), with input as
// its standard input.
inline CommandResult RunCommand(const std::string& command, const std::vector<std::string>& args,
                                const std::string& input = "") {
  std::vector<std::string> words;
  if (!command.empty()) words.push_back(command);
  words.insert(words.end(), args.begin(), args.end());
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = RunCommandLine(words, in, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace tess
