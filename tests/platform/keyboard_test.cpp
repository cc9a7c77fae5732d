#include "platform/keyboard.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Keyboard, AltLetterArrivesPlainWhenTheShiftFlagsAreCleared) {
    Keyboard keys;
    keys.Push("a");
    keys.AltLetter('f');
    keys.Push("b");                        // typed after the Alt letter
    EXPECT_EQ(keys.ShiftFlags() & AltBit, AltBit);
    keys.EmptyTypeAhead();                 // the menu engine on entry: the letter survives
    keys.Push("c");
    EXPECT_EQ(keys.ReadKey(), "c");        // the letter is held back, not in the buffer
    EXPECT_EQ(keys.ReadKey(), "");
    keys.ClearShiftFlags();
    EXPECT_EQ(keys.ShiftFlags() & AltBit, 0);
    EXPECT_EQ(keys.ReadKey(), "f");
    EXPECT_EQ(keys.ReadKey(), "");
}

TEST(Keyboard, AltLetterBecomesTheAltKeyAfterAFewSteps) {
    Keyboard keys;
    keys.Push("1");
    keys.AltLetter('x');
    keys.Push("2");
    for (int i = 0; i < 10 && keys.HoldsLetter(); ++i) keys.Tick();
    EXPECT_FALSE(keys.HoldsLetter());
    EXPECT_EQ(keys.ShiftFlags() & AltBit, 0);
    // In the order typed: before "2", after "1".
    EXPECT_EQ(keys.ReadKey(), "1");
    EXPECT_EQ(keys.ReadKey(), ExtendedKey(AltScanCode('x')));
    EXPECT_EQ(keys.ReadKey(), "2");
    EXPECT_EQ(AltScanCode('x'), 45);
    EXPECT_EQ(AltScanCode('Q'), 16);
    EXPECT_EQ(AltScanCode('l'), 38);
    EXPECT_EQ(AltScanCode('5'), 0);
}

TEST(Keyboard, AltHeldAndTap) {
    Keyboard keys;
    keys.SetAltHeld(true);
    EXPECT_EQ(keys.ShiftFlags(), AltBit);
    keys.SetAltHeld(false);
    EXPECT_EQ(keys.ShiftFlags(), 0);
    keys.AltTap();
    EXPECT_EQ(keys.ShiftFlags(), AltBit);
    for (int i = 0; i < 20; ++i) keys.Tick();
    EXPECT_EQ(keys.ShiftFlags(), 0);       // a tap nobody looked at fades
}

TEST(Keyboard, TrapsRunTheirHandlersAtTheStep) {
    Keyboard keys;
    int helps = 0, halts = 0;
    std::string seenInHelp;
    keys.SetTrap(Trap::F1, [&] {
        ++helps;
        keys.Push(ExtendedKey(Scan::F1));  // pressed again while help shows: an ordinary key
        seenInHelp = keys.ReadKey();
    });
    keys.SetTrap(Trap::F10, [&] { ++halts; });
    keys.TrapOn(Trap::F1, true);

    keys.Push(ExtendedKey(Scan::F10));     // F10 not trapped yet: an ordinary key
    keys.Push(ExtendedKey(Scan::F1));
    EXPECT_EQ(keys.ReadKey(), ExtendedKey(Scan::F10));
    EXPECT_EQ(keys.ReadKey(), "");         // F1 never reaches the key read
    EXPECT_EQ(helps, 0);
    keys.ServeTraps();
    EXPECT_EQ(helps, 1);
    EXPECT_EQ(seenInHelp, ExtendedKey(Scan::F1));

    keys.TrapOn(Trap::F10, true);
    keys.DeferTraps(true);                 // the menu engine runs
    keys.Push(ExtendedKey(Scan::F10));
    keys.ServeTraps();
    EXPECT_EQ(halts, 0);
    EXPECT_EQ(keys.ReadKey(), "");
    keys.DeferTraps(false);
    keys.ServeTraps();
    EXPECT_EQ(halts, 1);
    keys.ServeTraps();
    EXPECT_EQ(halts, 1);                   // served once

    keys.Push(ExtendedKey(Scan::F10));
    keys.TrapOn(Trap::F10, false);         // switched off before the step: dropped
    keys.ServeTraps();
    EXPECT_EQ(halts, 1);

    // A halt asked from outside (SIGUSR1) is an F10 press to the trap, and
    // nothing at all while the trap is off: no key for a prompt to find.
    keys.RequestHalt();
    keys.ServeTraps();
    EXPECT_EQ(halts, 1);
    EXPECT_EQ(keys.ReadKey(), "");
    keys.TrapOn(Trap::F10, true);
    keys.DeferTraps(true);
    keys.RequestHalt();
    keys.ServeTraps();
    EXPECT_EQ(halts, 1);
    keys.DeferTraps(false);
    keys.ServeTraps();
    EXPECT_EQ(halts, 2);
}

}  // namespace
}  // namespace platform
