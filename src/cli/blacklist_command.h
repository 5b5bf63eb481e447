// "tessaline-cli blacklist ...": the program's blacklist (Blacklist.db in the program folder),
// as the "Filtres" page of the main window shows and changes it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// args are the words after "blacklist". Exit codes: 0 done (test: blacklisted), 1 not
// blacklisted (test), an entry or address to remove not found, or a file that could not be
// read or written, 2 the blacklist could not be opened or saved, 64 wrong usage.
int RunBlacklistCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const char* BlacklistUsage();

}  // namespace tess
