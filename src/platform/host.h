// What the core needs of the front end it runs under: message boxes, notices, progress, and
// letting pending window events run during long work. The GUI implements it with Qt; the CLI
// prints to stderr and answers every message box with OK.
#pragma once

#include <chrono>
#include <string>
#include <thread>

namespace tess {

// Button sets of a message box: combine with "|". In use: mbOK, mbYes | mbNo,
// mbYes | mbNo | mbCancel, mbOK | mbCancel.
enum MessageButtons : int {
  mbYes = 1,
  mbNo = 2,
  mbOK = 4,
  mbCancel = 8,
  mbAbort = 16,
};

// The button a message box was closed with.
enum ModalResult : int {
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrYes = 6,
  mrNo = 7,
};

class Host {
 public:
  virtual ~Host() = default;

  // Shows text (a "|" in it is a line break) under title with the given buttons and waits for
  // one of them; returns its ModalResult. When noMore is not null the box also shows the check
  // box "do not show this again", cleared first, and *noMore receives its state.
  virtual int ShowMessage(const std::string& text, const std::string& title, int buttons,
                          bool* noMore) = 0;
  // A message shown without buttons and without waiting, while long work runs; HideNotice
  // takes it away.
  virtual void ShowNotice(const std::string& text, const std::string& title) = 0;
  virtual void HideNotice() = 0;
  // Lets pending window events run (so abort, pause and resume buttons act); the CLI turns a
  // Ctrl-C here into an abort request.
  virtual void Pump() = 0;
  // Nothing to do for a while (a paused session): lets events run, waiting at most maxMs for
  // one to come. By default a short sleep, then Pump.
  virtual void Idle(int maxMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(maxMs));
    Pump();
  }
  // A message box that a batch run answered without showing it: a front end with a console
  // may still print it.
  virtual void Unshown(const std::string& /*text*/, const std::string& /*title*/) {}
  // A long operation on a list (blacklist import or export, deduplication) reports in the
  // progress window: a line for its memo, and the bar in percent. The abort button of that
  // window calls Workspace::AbortOperation.
  virtual void ProgressLine(const std::string& /*line*/) {}
  virtual void ProgressPercent(int /*percent*/) {}
};

// A Host that shows nothing and answers every message box with OK: tests, and the model of
// what a batch run does.
class SilentHost : public Host {
 public:
  int ShowMessage(const std::string&, const std::string&, int, bool* noMore) override {
    if (noMore) *noMore = false;
    return mrOk;
  }
  void ShowNotice(const std::string&, const std::string&) override {}
  void HideNotice() override {}
  void Pump() override {}
};

}  // namespace tess
