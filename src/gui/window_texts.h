// The built-in texts of a window's named controls, read from and written back to the widgets,
// so that the core's translation and "forms.ini" work on windows by name.
#pragma once

#include <string>
#include <vector>

#include "app/translation.h"

class QWidget;

namespace tess {
class TLanguageStore;
}

namespace tess::gui {

// The window's name (its objectName), its caption and every named control below it with the
// caption and hint it has.
WindowText DescribeWindow(QWidget* window);
// Puts the captions and hints of text back into the window's controls.
void ApplyWindowText(QWidget* window, const WindowText& text);
// Translates every window, in the given order, from the store's current language.
void TranslateWindows(TLanguageStore& store, const std::vector<QWidget*>& windows);
// Writes "forms.ini" (path) from the windows' texts as they stand.
bool WriteFormsIni(const std::vector<QWidget*>& windows, const std::string& path);

}  // namespace tess::gui
