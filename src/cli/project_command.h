// "tessaline-cli project ...": making, changing and showing project files without the window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// args are the words after "project". Exit codes: 0 done, 1 the project or a file it names
// does not exist (or already exists for "new"), 2 the project could not be read or written,
// 64 wrong usage.
int RunProjectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the project command, for --help.
const char* ProjectUsage();

}  // namespace tess
