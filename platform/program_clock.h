// The clock a built program runs on. The observer's is always the system
// clock. The tests may ask for the test clock (platform/clock.h), whose
// waits that only pass time end at once, by starting the program with
//
//   KM_TEST_CLOCK=1
//
// in its environment. An environment variable, not an option: it reaches a
// program wherever the test starts it (in a tmux pane, or as a driver that
// indiserver starts without arguments) and appears in no usage text. It is
// taken only on the simulated board, whose time is the clock's: a real
// board's gate runs on its own crystal, which no clock can skip.
#pragma once

#include <memory>

#include "platform/clock.h"

namespace platform {

std::unique_ptr<Clock> ProgramClock(bool simulatedBoard);

}  // namespace platform
