// The progress of a sending session on standard error while tessaline-cli runs it: one line
// with the counters, the sending rate and the current action. On a terminal the line is
// rewritten in place a few times a second; into a file or a pipe a full line is written
// every few seconds, so that a log of the run stays readable.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "app/workspace.h"

namespace tess {

// "processed 12, remaining 88, sent 10, errors 1, filtered 0, doubles 1, 2.5 msg/s: action",
// the rate being sent / seconds with one decimal (0.0 before any time has passed); the part
// after the rate is left out when action is empty, and line breaks in action are escaped.
std::string ProgressLine(const Workspace::SessionCounters& counts, double seconds,
                         std::string_view action);

class SessionProgress {
 public:
  using Clock = std::chrono::steady_clock;
  // terminal: rewrite one line in place (isatty); now: the clock, replaced in tests.
  SessionProgress(std::ostream& err, bool terminal,
                  std::function<Clock::time_point()> now = Clock::now);

  // WorkspaceObserver::SessionChanged. A session starts with the first change seen; it ends when
  // its abort button is disabled again (or at Finish), which writes its last line.
  void Update(const Workspace::SessionPage& page);
  // The command is over: ends the line of a session still shown.
  void Finish();
  // Something else is about to be written to standard error: a line being rewritten in place
  // is ended first, so the message does not land in the middle of it.
  void BreakLine();

 private:
  void Start(Clock::time_point now);
  void End(Clock::time_point now);
  void Print(Clock::time_point now, bool last);

  std::ostream& err_;
  const bool terminal_;
  std::function<Clock::time_point()> now_;
  bool active_ = false;      // a session is shown
  bool abort_seen_ = false;  // its abort button was enabled: disabling it ends the session
  bool ended_once_ = false;  // a session ended: the next starts with an enabled abort button
  bool line_open_ = false;   // a terminal line waits for its end
  Clock::time_point start_, last_print_;
  Workspace::SessionCounters counts_;
  std::string action_;
};

}  // namespace tess
