/*
 * Checks the virtual clock alone, then small programs run against a scripted console. The script
 * is laid down first, as keys to type, some held until a text shows on the screen. Run then calls
 * the program, whose Step and Wait calls let time pass and keys arrive. Run returns the exit
 * status, and Failure stays empty unless the script could not be played out.
 */
#include "platform/step.h"

#include <gtest/gtest.h>

#include "platform/testing/scenario.h"

namespace platform {
namespace {

using testing::Scenario;

TEST(VirtualClock, DateRollsOverMidnightAndTheYear) {
    VirtualClock clock(2025, 12, 31, 86399.5);
    EXPECT_EQ(clock.Date(), "12-31-2025");
    double before = clock.Monotonic();
    clock.Advance(0.5);
    EXPECT_EQ(clock.Date(), "01-01-2026");
    EXPECT_DOUBLE_EQ(clock.TimeOfDay(), 0.0);
    // From 1 January, 31 + 28 = 59 days lead to 1 March, and the 3600 seconds over make it one in
    // the morning.
    clock.Advance(59 * 86400.0 + 3600);
    EXPECT_EQ(clock.Date(), "03-01-2026");  // February 2026 has 28 days
    EXPECT_DOUBLE_EQ(clock.TimeOfDay(), 3600.0);
    EXPECT_DOUBLE_EQ(clock.Monotonic() - before, 0.5 + 59 * 86400.0 + 3600);
    clock.Set(2024, 2, 28, 86399.9999999);  // a hair before midnight never reads 86400
    EXPECT_LT(clock.TimeOfDay(), 86400.0);
    clock.Advance(1.0);
    EXPECT_EQ(clock.Date(), "02-29-2024");
}

TEST(Step, WaitAdvancesTheVirtualClockAndServesTraps) {
    Scenario s;
    int helps = 0;
    s.Io.Keyboard.SetTrap(Trap::F1, [&] { ++helps; });
    s.Io.Keyboard.TrapOn(Trap::F1, true);
    s.script().F(1).Type("z");
    double start = s.Clock.Monotonic();
    double day = s.Clock.TimeOfDay();
    int status = s.Run([](Platform& io) {
        Wait(io, 2.5);
        // The length is given in ticks, 18.2 to the second: 3.64 ticks last 0.2 s, which with the
        // 2.5 s wait makes the 2.7 s checked below.
        TimedTone(io, 700, 0.2 * 18.2);     // 0.2 s
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(s.Clock.Monotonic() - start, 2.7, 1e-9);
    EXPECT_NEAR(s.Clock.TimeOfDay() - day, 2.7, 1e-6);
    EXPECT_EQ(helps, 1);                    // served during the wait
    EXPECT_EQ(s.Io.Keyboard.ReadKey(), "z"); // typed ahead, left for the program
    EXPECT_EQ(s.Io.Speaker.TonesAt(700), 1);
    EXPECT_EQ(s.Console.LastHz, 0);          // silent again
    // The range leaves out 0 but allows a full 1.0, so a wait of this length always has some time
    // to pass.
    EXPECT_GT(UntilNextSecond(s.Io), 0.0);
    EXPECT_LE(UntilNextSecond(s.Io), 1.0);
}

TEST(Step, AKeyLoopGetsEveryTypedKey) {
    Scenario s;
    s.script().When("Name:").Type("VEGA\r");
    std::string typed;
    int status = s.Run([&](Platform& io) {
        io.Screen.Write("Name:");
        for (;;) {
            Step(io, 1.0);
            std::string key = io.Keyboard.ReadKey();
            if (key == "\r") break;
            // ReadKey gives an empty string when no key is there, which adds nothing to the text.
            typed += key;
        }
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(typed, "VEGA");
}

TEST(ScriptedConsole, TextThatNeverComesFailsWithTheScreen) {
    Scenario s;
    s.script().When("Ready").Type("x").When("Never shown").Type("y");
    int status = s.Run([](Platform& io) {
        io.Screen.Locate(3, 1);
        io.Screen.Write("Ready", true);
        // The loop has no exit of its own, so Run can return only by being broken out of from
        // within Step.
        for (;;) Step(io, 1.0);              // a program waiting for a key for ever
    });
    EXPECT_EQ(status, -1);
    EXPECT_NE(s.Failure.find("Never shown"), std::string::npos);
    EXPECT_NE(s.Failure.find(" 3|Ready "), std::string::npos) << s.Failure;
    EXPECT_NE(s.Failure.find("25|"), std::string::npos);
}

TEST(ScriptedConsole, EndThroughPlatformEndClosesFiles) {
    Scenario s;
    s.WriteFile("A.TXT", "x\r\n");
    int status = s.Run([](Platform& io) {
        // The program never closes file 1 itself, so the check on IsOpen holds only if ending
        // through End does it.
        io.Files.Open(1, "a.txt", FileMode::Input);
        io.End(3);
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 3);
    EXPECT_FALSE(s.Files.IsOpen(1));
}

}  // namespace
}  // namespace platform
