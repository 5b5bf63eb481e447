// "tessaline-cli run FILE.sbb": a batch file run as the program runs one it is started with.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// args are the words after "run". Prints the history lines the batch's sessions added, the
// log file and the history report. Exit codes: 0 done, 1 the batch file, its project or its
// recipients file is missing, or a session was refused or failed, 3 the server failed, 64
// wrong usage.
int RunRunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const char* RunUsage();

}  // namespace tess
