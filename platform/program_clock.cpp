/*
 * Picks the test clock only for a simulated board with the variable exactly "1", otherwise the
 * system clock.
 */
#include "platform/program_clock.h"

#include <cstdlib>
#include <string_view>

namespace platform {

std::unique_ptr<Clock> ProgramClock(bool simulatedBoard) {
    const char* asked = std::getenv("KM_TEST_CLOCK");
    if (simulatedBoard && asked && std::string_view(asked) == "1") return std::make_unique<TestClock>();
    return std::make_unique<SystemClock>();
}

}  // namespace platform
