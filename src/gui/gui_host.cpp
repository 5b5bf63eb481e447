#include "gui/gui_host.h"

#include <QApplication>
#include <QTimer>

#include "gui/msg_form.h"

namespace tess::gui {

GuiHost::GuiHost() = default;
GuiHost::~GuiHost() = default;

void GuiHost::CreateWindows(QWidget* mainWindow, TLanguageStore& store) {
  msgform_ = std::make_unique<MsgForm>(mainWindow, &store);
}

QWidget* GuiHost::MessageWindow() const { return msgform_.get(); }

MsgForm& GuiHost::Window() {
  // A message before the windows exist (a start-up error) still needs a box: the built-in
  // captions, centred on the screen.
  if (!msgform_) msgform_ = std::make_unique<MsgForm>(nullptr, nullptr);
  return *msgform_;
}

int GuiHost::ShowMessage(const std::string& text, const std::string& title, int buttons,
                         bool* noMore) {
  if (scripted_) {
    if (noMore) *noMore = false;
    return scripted_(text, title, buttons);
  }
  return Window().Execute(text, title, buttons, noMore);
}

void GuiHost::ShowNotice(const std::string& text, const std::string& title) {
  progress_line_.clear();
  progress_percent_ = -1;
  Window().ShowNotice(text, title);
}

void GuiHost::HideNotice() {
  if (msgform_) msgform_->HideNotice();
}

void GuiHost::Pump() { QCoreApplication::processEvents(); }

void GuiHost::Idle(int maxMs) {
  // The timer's event is what wakes the wait when nothing else happens.
  QTimer wakeUp;
  wakeUp.setSingleShot(true);
  wakeUp.start(maxMs);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void GuiHost::ProgressLine(const std::string& line) {
  progress_line_ = line;
  ShowProgress();
}

void GuiHost::ProgressPercent(int percent) {
  progress_percent_ = percent;
  ShowProgress();
}

void GuiHost::ShowProgress() {
  if (!msgform_ || !msgform_->NoticeShown()) return;
  QString status = QString::fromStdString(progress_line_);
  if (progress_percent_ >= 0) {
    status += (status.isEmpty() ? "" : "  ") + QString::number(progress_percent_) + " %";
  }
  msgform_->SetStatus(status);
  // Paint it, without letting the user act in the middle of the work's step.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tess::gui
