// "tessaline-cli lang ...": the texts of the language files, as the program shows them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// args are the words after "lang". Exit codes: 0 done, 1 no file for that language, 64 wrong
// usage.
int RunLangCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the lang command, for --help.
const char* LangUsage();

}  // namespace tess
