// "tessaline-cli test ...": the test send of a project to one address, as the sending page's
// first choice does.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// args are the words after "test". Exit codes: 0 the server accepted the message, 1 it was
// refused, could not be sent or the address is not valid, 2 the project could not be read,
// 64 wrong usage.
int RunTestCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const char* TestUsage();

}  // namespace tess
