// Text helpers shared by the commands of tessaline-cli.
#pragma once

#include <string>
#include <string_view>

namespace tess {

// Keeps a value on one line of output: backslash, LF, CR and TAB become \\, \n, \r and \t.
std::string EscapeLineBreaks(std::string_view text);

}  // namespace tess
