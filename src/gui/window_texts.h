// The built-in texts of a window's named controls, read from and written back to the widgets,
// so that the core's translation and "forms.ini" work on windows by name.
#pragma once

#include <string>
#include <vector>

#include "texts/translation.h"

class QWidget;

namespace tess {
class TLanguageStore;
}

namespace tess::gui {

// The window's name (its objectName), its caption (windowTitle) and every named control below
// it (objectName not empty and not starting with "qt_"), in the order of the object tree:
// - buttons and check boxes: caption = text; labels: text; group boxes: title; menus: title;
//   a tab widget's page: the tab's text;
// - menu items (QAction): caption = text, hint = statusTip;
// - every widget: hint = toolTip (edits, combos and lists have a hint but no caption).
// A control whose dynamic property "noTranslate" is true (a label the program fills at run
// time, a counter) keeps its hint but has no caption, so neither translation nor "forms.ini"
// touch its text. Windows parented to this one (dialogs) are not part of it: they are
// described on their own. Layouts and other non-widget objects are not listed.
WindowText DescribeWindow(QWidget* window);
// Puts the captions and hints of text back into the window's controls.
void ApplyWindowText(QWidget* window, const WindowText& text);
// Translates every window, in the given order, from the store's current language.
void TranslateWindows(TLanguageStore& store, const std::vector<QWidget*>& windows);
// Writes "forms.ini" (path) from the windows' texts as they stand.
bool WriteFormsIni(const std::vector<QWidget*>& windows, const std::string& path);

}  // namespace tess::gui
