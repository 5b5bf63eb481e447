// The desktop's Host: the program's own message box window (msgform), the notice shown while
// long work runs, and Pump as processEvents.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/host.h"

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
  void Idle(int maxMs) override;

  // Tests answer the message boxes: when set, it receives every message instead of the window
  // and returns the result (the "do not show again" box stays cleared).
  using ScriptedAnswer =
      std::function<int(const std::string& text, const std::string& title, int buttons)>;
  void SetScriptedAnswer(ScriptedAnswer answer) { scripted_ = std::move(answer); }

 private:
  std::unique_ptr<MsgForm> msgform_;
  ScriptedAnswer scripted_;
};

}  // namespace tess::gui
