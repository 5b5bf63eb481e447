#include "gui/window_texts.h"

#include <QWidget>

namespace tess::gui {

WindowText DescribeWindow(QWidget* window) {
  WindowText text;
  text.name = window->objectName().toStdString();
  text.caption = window->windowTitle().toStdString();
  return text;
}

void ApplyWindowText(QWidget* window, const WindowText& text) {
  window->setWindowTitle(QString::fromStdString(text.caption));
}

void TranslateWindows(TLanguageStore& store, const std::vector<QWidget*>& windows) {
  for (QWidget* window : windows) {
    WindowText text = DescribeWindow(window);
    TranslateWindow(store, text);
    ApplyWindowText(window, text);
  }
}

bool WriteFormsIni(const std::vector<QWidget*>& windows, const std::string& path) {
  std::vector<WindowText> texts;
  for (QWidget* window : windows) texts.push_back(DescribeWindow(window));
  return WriteFormsTemplate(texts, path);
}

}  // namespace tess::gui
