#include "cli/session_progress.h"

#include <charconv>
#include <ostream>
#include <utility>

#include "util/text_tools.h"

namespace tess {

namespace {

// Rewriting the line more often only makes the terminal flicker.
constexpr auto kTerminalInterval = std::chrono::milliseconds(200);
// A file or a pipe gets whole lines: often enough to follow, rarely enough to read.
constexpr auto kLineInterval = std::chrono::seconds(5);

// One decimal, whatever the user's locale: the line is read by scripts too.
std::string OneDecimal(double value) {
  char buffer[32];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  return error == std::errc() ? std::string(buffer, end) : "0.0";
}

}  // namespace

std::string ProgressLine(const Workspace::SessionCounters& counts, double seconds,
                         std::string_view action) {
  const double rate = seconds > 0 ? counts.sent / seconds : 0.0;
  std::string line = "processed " + std::to_string(counts.processed) + ", remaining " +
                     std::to_string(counts.remaining) + ", sent " + std::to_string(counts.sent) +
                     ", errors " + std::to_string(counts.errors) + ", filtered " +
                     std::to_string(counts.filtered) + ", doubles " +
                     std::to_string(counts.doubles) + ", " + OneDecimal(rate) + " msg/s";
  if (!action.empty()) line += ": " + EscapeLineBreaks(action);
  return line;
}

SessionProgress::SessionProgress(std::ostream& err, bool terminal,
                                 std::function<Clock::time_point()> now)
    : err_(err), terminal_(terminal), now_(std::move(now)) {}

void SessionProgress::Update(const Workspace::SessionPage& page) {
  const Clock::time_point now = now_();
  if (!active_) {
    // The page's last refresh after a session ended is no new session.
    if (ended_once_ && !page.AbortEnabled) return;
    Start(now);
  }
  counts_ = page.Counts;
  action_ = page.Action;
  if (page.AbortEnabled) {
    abort_seen_ = true;
  } else if (abort_seen_) {
    End(now);
    return;
  }
  const auto interval = terminal_ ? Clock::duration(kTerminalInterval) : kLineInterval;
  if (now - last_print_ >= interval) Print(now, false);
}

void SessionProgress::Finish() {
  if (active_) End(now_());
}

void SessionProgress::BreakLine() {
  if (!line_open_) return;
  err_ << "\n";
  err_.flush();
  line_open_ = false;
}

void SessionProgress::Start(Clock::time_point now) {
  active_ = true;
  abort_seen_ = false;
  start_ = now;
  // A terminal shows the session at once; lines come after the first interval.
  last_print_ = terminal_ ? now - kTerminalInterval : now;
}

void SessionProgress::End(Clock::time_point now) {
  Print(now, true);
  active_ = false;
  abort_seen_ = false;
  ended_once_ = true;
}

void SessionProgress::Print(Clock::time_point now, bool last) {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const std::string line = ProgressLine(counts_, seconds, action_);
  if (terminal_) {
    // Back to the start of the line, then clear what a longer line left behind.
    err_ << "\r" << line << "\x1b[K";
    line_open_ = !last;
    if (last) err_ << "\n";
  } else {
    err_ << line << "\n";
  }
  err_.flush();
  last_print_ = now;
}

}  // namespace tess
