// The 8254 counter against the datasheet behaviour the board relies on.
#include <gtest/gtest.h>

#include "sim/counter8254.h"

namespace sim {
namespace {

std::uint8_t StatusOf(Counter8254& c) {
    c.LatchStatus();
    return c.Read();
}

std::uint16_t CountOf(Counter8254& c) {
    c.LatchCount();
    int low = c.Read();
    int high = c.Read();
    return static_cast<std::uint16_t>(low | high << 8);
}

Counter8254 PulseCounter() {
    Counter8254 c;
    c.WriteControl(0xB0);
    c.Write(0xFF);
    c.Write(0xFF);
    return c;
}

TEST(Counter8254Mode0, PresetIsLoadedByTheFirstPulseThenCountsDown) {
    Counter8254 c = PulseCounter();
    EXPECT_EQ(StatusOf(c), 0x70);   // OUT low, NULL COUNT
    c.Clock();
    EXPECT_EQ(StatusOf(c), 0x30);
    EXPECT_EQ(CountOf(c), 0xFFFF);

    struct Case {
        std::uint64_t Pulses;
        std::uint16_t Count;
        bool Out;
        bool NullCount;
    } cases[] = {
        {0, 0xFFFF, false, true},     // the preset has not reached the counting element
        {1, 65535, false, false},    {2, 65534, false, false}, {1000, 64536, false, false},
        {65535, 1, false, false},
        {65536, 0, true, false},      // terminal count: OUT rises
        {65537, 0xFFFF, true, false}, // wrapped: OUT high tells the overflow
        {200000, 62144, true, false},
    };
    for (const Case& k : cases) {
        // In bulk and one pulse at a time alike.
        Counter8254 bulk = PulseCounter();
        Counter8254 single = PulseCounter();
        bulk.Clocks(k.Pulses);
        for (std::uint64_t n = 0; n < k.Pulses; ++n) single.Clock();
        for (Counter8254* counter : {&bulk, &single}) {
            if (!k.NullCount) {
                EXPECT_EQ(CountOf(*counter), k.Count) << k.Pulses;
            }
            EXPECT_EQ(counter->Out(), k.Out) << k.Pulses;
            EXPECT_EQ(counter->NullCount(), k.NullCount) << k.Pulses;
        }
    }
}

TEST(Counter8254Mode0, ANewPresetLowersOutAndSetsNullCountAgain) {
    Counter8254 c = PulseCounter();
    c.Clocks(70000);
    ASSERT_TRUE(c.Out());
    c.Write(0xFF);
    c.Write(0xFF);
    EXPECT_EQ(StatusOf(c), 0x70);
    c.Clocks(3);   // the loading pulse and two counted ones
    EXPECT_EQ(CountOf(c), 65534 - 1);
}

Counter8254 GateTimer(int milliseconds) {
    Counter8254 c;
    c.SetGate(false);   // GATE1 rests low
    c.WriteControl(0x72);
    c.Write(static_cast<std::uint8_t>(milliseconds & 0xFF));
    c.Write(static_cast<std::uint8_t>(milliseconds >> 8));
    return c;
}

TEST(Counter8254Mode1, TheTriggerIsTakenOnTheNextClockAndOutStaysLowForTheCount) {
    Counter8254 c = GateTimer(1000);
    EXPECT_EQ(StatusOf(c), 0xF2);
    c.Clocks(5);   // no trigger: nothing happens
    EXPECT_EQ(StatusOf(c), 0xF2);

    // A gate pulse that is over before the clock edge still triggers.
    c.SetGate(true);
    c.SetGate(false);
    EXPECT_EQ(StatusOf(c), 0xF2);   // OUT high until the edge: the settle wait exists for this
    c.Clock();
    EXPECT_EQ(StatusOf(c), 0x32);
    c.Clocks(999);
    EXPECT_EQ(StatusOf(c), 0x32);
    c.Clock();
    EXPECT_EQ(StatusOf(c), 0xB2);
    c.Clocks(5000);
    EXPECT_EQ(StatusOf(c), 0xB2);
}

TEST(Counter8254Mode1, ARetriggerDuringThePulseStartsItAgain) {
    Counter8254 c = GateTimer(10);
    c.SetGate(true);
    c.SetGate(false);
    c.Clock();
    c.Clocks(6);
    c.SetGate(true);
    c.SetGate(false);
    c.Clock();      // reloaded
    c.Clocks(9);
    EXPECT_FALSE(c.Out());
    c.Clock();
    EXPECT_TRUE(c.Out());
}

TEST(Counter8254Mode1, ANewCountWaitsForTheNextTrigger) {
    Counter8254 c = GateTimer(1000);
    c.SetGate(true);
    c.SetGate(false);
    c.Clocks(1001);
    ASSERT_TRUE(c.Out());
    c.Write(0xF4);
    c.Write(0x01);   // 500 ms
    EXPECT_EQ(StatusOf(c), 0xF2);
    c.SetGate(true);
    c.SetGate(false);
    c.Clock();
    c.Clocks(499);
    EXPECT_FALSE(c.Out());
    c.Clock();
    EXPECT_TRUE(c.Out());
}

TEST(Counter8254Mode3, ACountOfTwoHalvesTheClock) {
    Counter8254 c;
    c.WriteControl(0x36);
    c.Write(2);
    c.Write(0);
    EXPECT_TRUE(c.Out());
    c.Clock();   // load
    EXPECT_TRUE(c.Out());
    std::string wave;
    for (int n = 0; n < 8; ++n) {
        c.Clock();
        wave += c.Out() ? '1' : '0';
    }
    EXPECT_EQ(wave, "01010101");
    EXPECT_TRUE(c.SquareWaveRunning());
    EXPECT_EQ(c.PeriodClocks(), 2u);
}

TEST(Counter8254Mode3, AnOddCountIsHighOneClockLongerThanLow) {
    Counter8254 c;
    c.WriteControl(0x36);
    c.Write(5);
    c.Write(0);
    c.Clock();
    std::string wave;
    for (int n = 0; n < 10; ++n) {
        c.Clock();
        wave += c.Out() ? '1' : '0';
    }
    EXPECT_EQ(wave, "1100111001");   // the loading pulse begins the first high half
}

TEST(Counter8254Latches, StatusFirstThenCountAndLatchesHoldUntilRead) {
    Counter8254 c = PulseCounter();
    c.Clocks(11);   // 65525
    c.LatchStatus();
    c.LatchCount();
    c.Clocks(100);
    c.LatchStatus();   // ignored: the first status is unread
    c.LatchCount();    // ignored likewise
    EXPECT_EQ(c.Read(), 0x30);
    EXPECT_EQ(c.Read(), 65525 & 0xFF);
    EXPECT_EQ(c.Read(), 65525 >> 8);
    // Unlatched, the counting element is read as it stands.
    EXPECT_EQ(CountOf(c), 65425);
}

TEST(Counter8254Latches, ReadingTheStatusLeavesTheBytePointerAndAControlWordResetsIt) {
    Counter8254 c = PulseCounter();
    c.Clocks(2);     // 65534 = 0xFFFE
    c.LatchCount();
    EXPECT_EQ(c.Read(), 0xFE);   // low byte
    c.LatchStatus();
    EXPECT_EQ(c.Read(), 0x30);   // the status between the two bytes
    EXPECT_EQ(c.Read(), 0xFF);   // then the high byte

    EXPECT_EQ(c.Read(), 0xFE);   // unlatched low byte; the next read would be the high byte
    c.WriteControl(0xB0);        // back to the low byte
    c.Write(0x34);
    c.Write(0x12);
    c.Clock();
    EXPECT_EQ(c.Read(), 0x34);
    EXPECT_EQ(c.Read(), 0x12);
}

}  // namespace
}  // namespace sim
