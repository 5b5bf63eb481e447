// A session timer on a Qt timer, so that a pause ends and the progress bar goes back to zero
// from the window's event loop.
#pragma once

#include <QTimer>

#include "session/session_timer.h"

namespace tess::gui {

class QtSessionTimer : public SessionTimer {
 public:
  QtSessionTimer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (OnTimer) OnTimer();
    });
  }
  void Start(int intervalMs) override {
    interval_ms_ = intervalMs;
    timer_.start(intervalMs);
  }
  void Stop() override { timer_.stop(); }
  bool Running() const override { return timer_.isActive(); }
  int Interval() const override { return interval_ms_; }

 private:
  QTimer timer_;
  int interval_ms_ = 0;
};

}  // namespace tess::gui
