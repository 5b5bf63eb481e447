// The desktop's Host: the program's own message box window (msgform), the notice shown while
// long work runs, and Pump as processEvents.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/host.h"

class QWidget;

namespace tess {
class TLanguageStore;
}

namespace tess::gui {

class MsgForm;

class GuiHost : public Host {
 public:
  GuiHost();
  ~GuiHost() override;

  // Creates the message box window centred over mainWindow, its button captions in the
  // store's current language.
  void CreateWindows(QWidget* mainWindow, TLanguageStore& store);
  // The message box window (for translation and "forms.ini"); null before CreateWindows.
  QWidget* MessageWindow() const;

  int ShowMessage(const std::string& text, const std::string& title, int buttons,
                  bool* noMore) override;
  void ShowNotice(const std::string& text, const std::string& title) override;
  void HideNotice() override;
  void Pump() override;
  // Sleeps in the event loop until an event comes or maxMs pass, without spinning.
  void Idle(int maxMs) override;
  // Until a progress window takes them, a line and the percentage show under the notice
  // when one is on screen (and go nowhere otherwise).
  void ProgressLine(const std::string& line) override;
  void ProgressPercent(int percent) override;

  // Tests answer the message boxes: when set, it receives every message instead of the window
  // and returns the result (the "do not show again" box stays cleared).
  using ScriptedAnswer =
      std::function<int(const std::string& text, const std::string& title, int buttons)>;
  void SetScriptedAnswer(ScriptedAnswer answer) { scripted_ = std::move(answer); }

 private:
  MsgForm& Window();
  void ShowProgress();

  std::unique_ptr<MsgForm> msgform_;
  ScriptedAnswer scripted_;
  std::string progress_line_;
  int progress_percent_ = -1;
};

}  // namespace tess::gui
