#include "gui/gui_host.h"

#include <QApplication>

namespace tess::gui {

class MsgForm {};

GuiHost::GuiHost() = default;
GuiHost::~GuiHost() = default;

void GuiHost::CreateWindows(QWidget*, TLanguageStore&) {}
QWidget* GuiHost::MessageWindow() const { return nullptr; }
int GuiHost::ShowMessage(const std::string&, const std::string&, int, bool* noMore) {
  if (noMore) *noMore = false;
  return mrOk;
}
void GuiHost::ShowNotice(const std::string&, const std::string&) {}
void GuiHost::HideNotice() {}
void GuiHost::Pump() { QCoreApplication::processEvents(); }
void GuiHost::Idle(int maxMs) { QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs); }

}  // namespace tess::gui
