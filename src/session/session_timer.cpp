/*
 * Start sets the first due time on the steady clock; each Poll at or past it sets the next due
 * time and calls OnTimer.
 */
#include "session/session_timer.h"

namespace tess {

void PolledTimer::Start(int intervalMs) {
  interval_ms_ = intervalMs;
  running_ = true;
  due_ = Clock::now() + std::chrono::milliseconds(intervalMs);
}

void PolledTimer::Poll() {
  if (!running_ || Clock::now() < due_) return;
  due_ = Clock::now() + std::chrono::milliseconds(interval_ms_);
  if (OnTimer) OnTimer();
}

}  // namespace tess
