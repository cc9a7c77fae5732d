// One counter of an 8254 programmable interval timer, as a state machine fed
// by its CLK pulses and GATE edges. Modes 0, 1 and 3 are modelled exactly
// (they are the ones the interface board is programmed with); modes 2, 4 and
// 5 take their counts and count down but leave OUT high.
#pragma once

#include <cstdint>

namespace sim {

class Counter8254 {
public:
    // A control word addressed to this counter (bits 7-6 already decoded);
    // access bits 00 make it the counter latch command.
    void WriteControl(std::uint8_t controlWord);
    void LatchCount();    // ignored while a latched count is unread
    void LatchStatus();   // ignored while a latched status is unread
    void Write(std::uint8_t value);
    std::uint8_t Read();

    // GATE level; a rising edge sets the trigger flip-flop of mode 1.
    void SetGate(bool high);
    // One CLK pulse.
    void Clock();
    // Many CLK pulses; states whose future is plain arithmetic are skipped
    // over in one go.
    void Clocks(std::uint64_t pulses);

    bool Out() const { return out_; }
    bool NullCount() const { return nullCount_; }
    std::uint16_t Count() const { return element_ & 0xFFFF; }
    std::uint8_t Status() const;
    int Mode() const { return mode_; }
    // True when further CLK pulses cannot change OUT until the program
    // writes to the counter or GATE moves.
    bool OutSteady() const;
    // Mode 3 with its count loaded: the square wave runs on its own, one
    // period being PeriodClocks() CLK pulses.
    bool SquareWaveRunning() const;
    std::uint32_t PeriodClocks() const { return Full(countRegister_); }

private:
    static std::uint32_t Full(std::uint16_t n) { return n == 0 ? 65536u : n; }
    void CountWritten();
    void LoadSquareHalf();

    std::uint8_t controlBits_ = 0x30;   // bits 5-0 of the last control word
    int access_ = 3;                    // 1 LSB, 2 MSB, 3 LSB then MSB
    int mode_ = 0;
    std::uint16_t countRegister_ = 0;
    std::uint32_t element_ = 0;         // the counting element (mode 3 holds up to 65536)
    bool out_ = true;
    bool nullCount_ = false;
    bool gate_ = true;
    bool trigger_ = false;        // mode 1: the edge flip-flop
    bool armed_ = false;          // a count has been written since the control word
    bool loadPending_ = false;    // modes 0, 2-5: load on the next CLK
    bool loaded_ = false;         // the counting element holds a count
    bool halted_ = false;         // mode 0: first byte of a new count written
    bool inPulse_ = false;        // mode 1: OUT low, one-shot running
    bool writeMsbNext_ = false;
    bool readMsbNext_ = false;
    bool countLatched_ = false;
    std::uint16_t outputLatch_ = 0;
    bool statusLatched_ = false;
    std::uint8_t statusLatch_ = 0;
    std::uint16_t pendingWrite_ = 0;
};

}  // namespace sim
