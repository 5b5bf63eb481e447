// "tessaline-cli check ...": the pre-send checklist of a project, as the send command shows it
// before a session, one line per finding.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// args are the words after "check": PROJECT.mlg [--sections N] [-o OUT.html]. Prints one line
// per item, "title: ", "info: ", "advice: " or "error: " followed by its text; -o also writes the
// page. N (0 to 15) chooses the sections, by default those of the settings; 0 checks nothing.
// Exit codes: 0 no error, 1 an error item was reported or the message cannot be built, 2 the
// project could not be read or the page not written, 64 wrong usage.
int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const char* CheckUsage();

}  // namespace tess
