// The two timers of a sending session: the pause timer, which ends an automatic pause, and the
// progress timer, which sets the progress bar back to 0 a few seconds after a session. The
// desktop window backs them with its own timers; the command line and the tests use
// PolledTimer, which fires from the session's event pump.
#pragma once

#include <chrono>
#include <functional>

namespace tess {

class SessionTimer {
 public:
  virtual ~SessionTimer() = default;
  // Starts the timer, or starts it again from now: OnTimer runs once every intervalMs until
  // Stop.
  virtual void Start(int intervalMs) = 0;
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
  // The interval of the last Start (0 before any).
  virtual int Interval() const = 0;
  // Called by the event pump of the session: a timer that is not driven by an event loop of
  // its own fires from here.
  virtual void Poll() {}

  std::function<void()> OnTimer;
};

// A timer on the steady clock that fires from Poll.
class PolledTimer : public SessionTimer {
 public:
  void Start(int intervalMs) override;
  void Stop() override { running_ = false; }
  bool Running() const override { return running_; }
  int Interval() const override { return interval_ms_; }
  void Poll() override;

 private:
  using Clock = std::chrono::steady_clock;
  bool running_ = false;
  int interval_ms_ = 0;
  Clock::time_point due_;
};

}  // namespace tess
