#include "cli/cli_host.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <ostream>
#include <thread>

#include "util/text_tools.h"

namespace tess {

namespace {

// The one thing the handler may touch.
volatile sig_atomic_t g_interrupts = 0;

// SIGTERM (a shutdown, systemd, kill) and SIGHUP (the terminal closed) stop a session the way
// Ctrl-C does: the transaction under way ends and everything is saved.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous_actions[std::size(kStopSignals)];

extern "C" void OnStopSignal(int signal) {
  // A second one means "now": the journal keeps what the session did, nothing is lost.
  if (g_interrupts) _exit(128 + signal);
  g_interrupts = 1;
}

// How long Idle sleeps before looking at the flag again.
constexpr int kIdleSliceMs = 50;

}  // namespace

int CliHost::ShowMessage(const std::string& text, const std::string& title, int, bool* noMore) {
  Print(text, title);
  if (noMore) *noMore = false;
  return mrOk;
}

void CliHost::ShowNotice(const std::string& text, const std::string& title) { Print(text, title); }

void CliHost::Unshown(const std::string& text, const std::string& title) { Print(text, title); }

void CliHost::Pump() {
  if (interrupt_handled_ || !InterruptGuard::Requested()) return;
  interrupt_handled_ = true;
  if (BeforeMessage) BeforeMessage();
  err_ << InterruptText << "\n";
  err_.flush();
  if (OnInterrupt) OnInterrupt();
}

void CliHost::Idle(int maxMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  while (!InterruptGuard::Requested()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(kIdleSliceMs)));
  }
  Pump();
}

void CliHost::Print(const std::string& text, const std::string& title) {
  if (BeforeMessage) BeforeMessage();
  // A "|" is the line break of a message box.
  err_ << "tessaline: " << (title.empty() ? "" : title + ": ") << ReplaceAll(text, "|", "\n  ")
       << "\n";
}

InterruptGuard::InterruptGuard() {
  g_interrupts = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Blocking calls go on after the flag is set; the network waits poll in slices anyway.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], &action, &g_previous_actions[i]);
  }
}

InterruptGuard::~InterruptGuard() {
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], &g_previous_actions[i], nullptr);
  }
  g_interrupts = 0;
}

bool InterruptGuard::Requested() { return g_interrupts != 0; }

}  // namespace tess
