// Handing files to the desktop.
#pragma once

#include <string>

namespace tess {

// Opens a file or address with the program the desktop associates with it (xdg-open), without
// waiting for that program. False when xdg-open could not be started.
bool OpenWithDesktop(const std::string& path_or_url);

}  // namespace tess
