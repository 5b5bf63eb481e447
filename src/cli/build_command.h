// "tessaline-cli build ...": the complete message of a project, as it would be sent.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// args are the words after "build". The message goes to out (or to the -o file), every line
// ended by CR LF. Exit codes: 0 done, 1 the project, its record or the output folder does not
// exist, 2 the project could not be read or the message built, 64 wrong usage.
int RunBuildCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the build command, for --help.
const char* BuildUsage();

}  // namespace tess
