// The test clock of the built programs: which clock a program gets, and
// that a wait which only passes time moves the test clock on without
// idling, while the system clock idles through it as ever.
#include "platform/program_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/console.h"
#include "platform/platform.h"
#include "platform/step.h"

namespace platform {
namespace {

// A console that only adds up the idling asked of it.
class IdleCounter : public Console {
public:
    void Poll(Platform&) override {}
    void Present(const Screen&) override {}
    void Wait(Platform&, double seconds) override { Idled += seconds; }
    double Idled = 0;
};

TEST(ProgramClock, TheTestClockOnlyWhenAskedForOnTheSimulatedBoard) {
    struct Case {
        const char* Setting;   // KM_TEST_CLOCK, nullptr for none
        bool Simulated;
        bool Skips;
    } cases[] = {
        {"1", true, true}, {nullptr, true, false}, {"0", true, false}, {"", true, false}, {"1", false, false},
    };
    for (const Case& c : cases) {
        if (c.Setting) {
            setenv("KM_TEST_CLOCK", c.Setting, 1);
        } else {
            unsetenv("KM_TEST_CLOCK");
        }
        EXPECT_EQ(ProgramClock(c.Simulated)->SkipsTimedWaits(), c.Skips)
            << (c.Setting ? c.Setting : "unset") << (c.Simulated ? " simulated" : " real");
    }
    unsetenv("KM_TEST_CLOCK");
}

TEST(ProgramClock, TimedWaitsMoveTheTestClockOnInsteadOfIdling) {
    Files files(std::filesystem::temp_directory_path());
    {
        IdleCounter console;
        TestClock clock;
        SystemClock system;
        Platform io(console, clock, files);
        double ahead = clock.Monotonic() - system.Monotonic();
        Wait(io, 3.0);
        TimedStep(io, 2.5);
        EXPECT_EQ(console.Idled, 0.0);
        EXPECT_GE(clock.Monotonic() - system.Monotonic() - ahead, 5.5 - 1e-6);
        // The time of day moves with it (across midnight too).
        double later = clock.UniversalTime().Seconds - system.UniversalTime().Seconds;
        EXPECT_GE(std::fmod(later + 86400.0, 86400.0), 5.0);
        // A wait for the observer still idles in real time.
        Step(io, 0.25);
        EXPECT_EQ(console.Idled, 0.25);
    }
    {
        IdleCounter console;
        SystemClock clock;
        Platform io(console, clock, files);
        TimedStep(io, 2.5);
        EXPECT_EQ(console.Idled, 2.5);
    }
}

}  // namespace
}  // namespace platform
