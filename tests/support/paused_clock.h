// The seam with a clock that stands still but for the pauses it is asked
// for: a writer's bounded wait (file.h) then runs exactly as long as the
// store decides, and a test reads that length off the clock instead of
// timing it, whatever the machine's load.

#ifndef ORVANEL_TESTS_SUPPORT_PAUSED_CLOCK_H_
#define ORVANEL_TESTS_SUPPORT_PAUSED_CLOCK_H_

#include <cstdint>

#include "platform/env.h"

namespace orvanel_test {

class PausedClockEnv : public orvanel::EnvWrapper {
 public:
  PausedClockEnv() : EnvWrapper(orvanel::Env::Default()) {}
  uint64_t MonotonicMilliseconds() override { return now_; }
  void SleepMilliseconds(unsigned milliseconds) override { now_ += milliseconds; }

 private:
  uint64_t now_ = 1000;
};

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_SUPPORT_PAUSED_CLOCK_H_
