// "tessaline-cli send ...": a sending session of a project, as the sending page's send
// command runs it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// args are the words after "send". Prints the history lines the session added, the log file
// and the history report. Exit codes: 0 the session ran to its end, 1 the project or the
// recipients file could not be loaded, the session was refused or failed, 3 the server failed
// (unreachable or refusing), 64 wrong usage.
int RunSendCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const char* SendUsage();

}  // namespace tess
