// Text crosses between the core, which holds UTF-8 std::string, and Qt's QString here.
#pragma once

#include <QString>
#include <string>

namespace tess::gui {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace tess::gui
