// "tessaline-cli url ...": the program's URL resolution, from the command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// args are the words after "url". "resolve BASE REF" prints AbsoluteUrl(REF, BASE) and a line
// feed on out and returns 0; anything else writes a message and the usage on err and returns
// 64.
int RunUrlCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the url command, for --help.
std::string UrlUsage();

}  // namespace tess
