// The Host of the command line: messages go to standard error, every message box is answered
// with OK, as in a batch run. While an InterruptGuard lives, a first Ctrl-C becomes an abort
// request at the next Pump, and a second one ends the program at once.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "platform/host.h"

namespace tess {

class CliHost : public Host {
 public:
  explicit CliHost(std::ostream& err) : err_(err) {}
  int ShowMessage(const std::string& text, const std::string& title, int buttons,
                  bool* noMore) override;
  void ShowNotice(const std::string& text, const std::string& title) override;
  void HideNotice() override {}
  // Turns a pending Ctrl-C into one call of OnInterrupt, after saying what it does.
  void Pump() override;
  // Sleeps up to maxMs, waking early for a Ctrl-C, then pumps.
  void Idle(int maxMs) override;
  // Boxes a batch answered silently still reach standard error.
  void Unshown(const std::string& text, const std::string& title) override;

  // The abort request of a Ctrl-C (Workspace::RequestAbort, AbortOperation), and what is
  // said when it is made.
  std::function<void()> OnInterrupt;
  std::string InterruptText =
      "Interrupted: the session stops after the transaction under way (Ctrl-C again to quit at "
      "once; nothing is lost)";
  // Called before anything is written to standard error (the progress line ends first).
  std::function<void()> BeforeMessage;

 private:
  void Print(const std::string& text, const std::string& title);

  std::ostream& err_;
  bool interrupt_handled_ = false;
};

// Catches SIGINT, SIGTERM and SIGHUP while it lives and puts the previous handlers back after.
// Only the flag is set in the handler; CliHost::Pump acts on it. A second signal ends the
// program at once (_exit with 128 + the signal: 130 for a second Ctrl-C).
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  // A Ctrl-C came since the guard was made.
  static bool Requested();
};

}  // namespace tess
