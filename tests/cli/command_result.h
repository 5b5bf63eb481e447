// Running a tessaline-cli command in-process and keeping what it wrote, for the CLI tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace tess {

struct CommandResult {
  int code;
  std::string out;
  std::string err;
};

// run is one of the Run...Command functions taking (args, out, err).
template <typename Command>
CommandResult RunCommand(Command run, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = run(args, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace tess
