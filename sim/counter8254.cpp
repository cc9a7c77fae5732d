/*
 * Simulates one counter of an 8254 timer, driven by register accesses, its gate and clock pulses.
 * WriteControl sets the mode and clears the counting state; Write gathers the bytes of a count,
 * and CountWritten puts it in countRegister_. From there Clock loads it into element_, the running
 * count, on the next pulse, a trigger or a reload, depending on the mode. Clocks gives the same
 * result as that many calls of Clock, but takes plain countdowns in one step. Read returns a
 * latched status first, then a latched count, then the live one.
 */
#include "sim/counter8254.h"

namespace sim {

// Bit 7 is OUT, bit 6 says a written count is not loaded yet, and the rest is the last control
// word's low six bits. After control word 0x36, with OUT high and no count loaded, this is 0xF6.
std::uint8_t Counter8254::Status() const {
    return static_cast<std::uint8_t>((out_ ? 0x80 : 0) | (nullCount_ ? 0x40 : 0) | controlBits_);
}

void Counter8254::WriteControl(std::uint8_t controlWord) {
    int access = (controlWord >> 4) & 3;
    // Access 0 is the latch command, not a new mode, so the counter must go on undisturbed.
    if (access == 0) {
        LatchCount();
        return;
    }
    access_ = access;
    mode_ = (controlWord >> 1) & 7;
    if (mode_ > 5) mode_ -= 4;   // 6 and 7 are modes 2 and 3
    controlBits_ = controlWord & 0x3F;
    nullCount_ = true;
    writeMsbNext_ = false;
    readMsbNext_ = false;
    // OUT waits low in mode 0, where reaching zero raises it, and high in the other modes.
    out_ = mode_ != 0;
    trigger_ = false;
    armed_ = false;
    loadPending_ = false;
    loaded_ = false;
    halted_ = false;
    inPulse_ = false;
}

void Counter8254::LatchCount() {
    // A second latch before the first is read out is ignored, so the reader gets the count of the
    // first.
    if (countLatched_) return;
    outputLatch_ = Count();
    countLatched_ = true;
}

void Counter8254::LatchStatus() {
    if (statusLatched_) return;
    statusLatch_ = Status();
    statusLatched_ = true;
}

// Access 1 sets the low byte and access 2 the high byte, with the other byte zero; otherwise the
// low byte comes first, so 0x34 then 0x12 make 0x1234. CountWritten runs only once the count is
// complete.
void Counter8254::Write(std::uint8_t value) {
    switch (access_) {
        case 1:
            pendingWrite_ = value;
            CountWritten();
            break;
        case 2:
            pendingWrite_ = static_cast<std::uint16_t>(value << 8);
            CountWritten();
            break;
        default:
            if (!writeMsbNext_) {
                pendingWrite_ = static_cast<std::uint16_t>((pendingWrite_ & 0xFF00) | value);
                writeMsbNext_ = true;
                // In mode 0 the first byte of a new count stops the counting.
                if (mode_ == 0 && loaded_) halted_ = true;
            } else {
                pendingWrite_ = static_cast<std::uint16_t>((pendingWrite_ & 0x00FF) | (value << 8));
                writeMsbNext_ = false;
                CountWritten();
            }
            break;
    }
}

void Counter8254::CountWritten() {
    countRegister_ = pendingWrite_;
    // Stays set until the count is loaded, which lets a program see through Status whether its new
    // count is in use.
    nullCount_ = true;
    halted_ = false;
    switch (mode_) {
        case 0:
            out_ = false;
            loadPending_ = true;
            break;
        case 4:
            loadPending_ = true;
            break;
        case 1:
        case 5:
            armed_ = true;   // loaded by the next trigger
            break;
        default:
            // Modes 2 and 3: the first count is loaded on the next CLK; a new
            // one while running is taken at the next reload.
            if (!loaded_) loadPending_ = true;
            break;
    }
}

std::uint8_t Counter8254::Read() {
    if (statusLatched_) {
        statusLatched_ = false;   // the byte pointer stays where it was
        return statusLatch_;
    }
    std::uint16_t value = countLatched_ ? outputLatch_ : Count();
    bool msb;
    switch (access_) {
        case 1:
            msb = false;
            countLatched_ = false;
            break;
        case 2:
            msb = true;
            countLatched_ = false;
            break;
        default:
            msb = readMsbNext_;
            readMsbNext_ = !readMsbNext_;
            // The latch is held until the high byte has gone out, so both bytes come from the same
            // count.
            if (msb) countLatched_ = false;
            break;
    }
    return static_cast<std::uint8_t>(msb ? value >> 8 : value & 0xFF);
}

// Only a rising edge triggers or restarts; setting a high gate high again does nothing. The
// trigger is kept in trigger_ and acted on at the next pulse.
void Counter8254::SetGate(bool high) {
    if (high && !gate_) {
        if (mode_ == 1 || mode_ == 5) trigger_ = true;
        // Modes 2 and 3 start again from the full count.
        if ((mode_ == 2 || mode_ == 3) && (loaded_ || loadPending_)) {
            loaded_ = false;
            loadPending_ = true;
        }
    }
    if (!high && (mode_ == 2 || mode_ == 3)) out_ = true;
    gate_ = high;
}

void Counter8254::LoadSquareHalf() {
    std::uint32_t n = Full(countRegister_);
    if (n % 2 == 0) {
        // An even count is loaded whole and taken down by two, so each half lasts N / 2 pulses.
        // For 5, the high half loads 6 and lasts 3 pulses, the low half loads 4 and lasts 2. The
        // value is always even and above zero, so the steps of two land exactly on zero.
        element_ = n;
    } else {
        // Odd counts: OUT high for (N + 1) / 2 pulses, low for (N - 1) / 2.
        element_ = out_ ? n + 1 : n - 1;
    }
    if (element_ == 0) element_ = 2;   // a count of 1 is not allowed in mode 3
}

void Counter8254::Clock() {
    switch (mode_) {
        case 0:
        case 4:
            if (loadPending_) {
                // The loading pulse does not count.
                element_ = countRegister_;
                loadPending_ = false;
                loaded_ = true;
                nullCount_ = false;
                return;
            }
            if (!loaded_ || halted_ || !gate_) return;
            // A mode 0 count of 3 loads on the first pulse, then runs 2, 1, 0, and OUT rises on
            // the fourth. From 0 the count wraps to 0xFFFF and goes on.
            element_ = (element_ - 1) & 0xFFFF;
            if (mode_ == 0 && element_ == 0) out_ = true;
            return;
        case 1:
        case 5:
            if (trigger_) {
                // The trigger is used up even when no count has been written. armed_ stays set, so
                // a later trigger loads the count again, and in mode 1 this lengthens a pulse
                // under way.
                trigger_ = false;
                if (armed_) {
                    element_ = countRegister_;
                    loaded_ = true;
                    nullCount_ = false;
                    if (mode_ == 1) {
                        out_ = false;
                        inPulse_ = true;
                    }
                    return;
                }
            }
            if (!loaded_) return;
            element_ = (element_ - 1) & 0xFFFF;
            // inPulse_ limits this to the first zero after a trigger; the count then wraps and
            // runs on without touching OUT.
            if (inPulse_ && element_ == 0) {
                out_ = true;
                inPulse_ = false;
            }
            return;
        case 3:
            if (loadPending_) {
                loadPending_ = false;
                loaded_ = true;
                nullCount_ = false;
                LoadSquareHalf();
                return;
            }
            if (!loaded_ || !gate_) return;
            element_ -= 2;
            if (element_ == 0) {
                // OUT must change before the reload, because LoadSquareHalf picks the length of an
                // odd count's half by it.
                out_ = !out_;
                nullCount_ = false;   // a new count, if one was written, is taken now
                LoadSquareHalf();
            }
            return;
        default:   // mode 2
            if (loadPending_) {
                loadPending_ = false;
                loaded_ = true;
                nullCount_ = false;
                element_ = Full(countRegister_);
                return;
            }
            if (!loaded_ || !gate_) return;
            if (--element_ == 0) {
                // Reloaded on the pulse that reaches zero, so the cycle is exactly N pulses and
                // zero is never left in element_. A count written meanwhile takes effect here.
                element_ = Full(countRegister_);
                nullCount_ = false;
            }
            return;
    }
}

// Pulses that load or trigger go through Clock one by one, as do all those of modes 2 and 3, whose
// reloads need it. Once modes 0, 1, 4 and 5 merely count down, the rest is done in one step.
void Counter8254::Clocks(std::uint64_t pulses) {
    while (pulses > 0) {
        if (!loaded_ && !loadPending_ && !trigger_) return;   // nothing to count
        bool plain = false;
        if ((mode_ == 0 || mode_ == 4) && loaded_ && !loadPending_) {
            // A low gate stops modes 0 and 4 only; in modes 1 and 5 the gate serves as a trigger
            // and the count runs on.
            if (halted_ || !gate_) return;
            plain = true;
        } else if ((mode_ == 1 || mode_ == 5) && loaded_ && !trigger_) {
            plain = true;
        }
        if (!plain) {
            Clock();
            --pulses;
            continue;
        }
        // A plain count down, wrapping at 16 bits; OUT rises when it passes zero.
        std::uint64_t toZero = element_ == 0 ? 65536 : element_;
        if (pulses >= toZero) {
            if (mode_ == 0) out_ = true;
            if (inPulse_) {
                out_ = true;
                inPulse_ = false;
            }
        }
        // 65536 is added first so the unsigned difference cannot go below zero: 5 pulses from 3
        // give 0xFFFE, as 2, 1, 0, 0xFFFF, 0xFFFE would.
        element_ = static_cast<std::uint32_t>((element_ + 65536 - pulses % 65536) & 0xFFFF);
        return;
    }
}

// True when further pulses alone cannot change OUT, until the next write or gate change. In mode 0
// a high OUT is final; in mode 1 a waiting trigger matters only if a count is armed, since Clock
// drops it otherwise.
bool Counter8254::OutSteady() const {
    switch (mode_) {
        case 0:
            return !loadPending_ && (out_ || !loaded_ || halted_ || !gate_);
        case 1:
            return !inPulse_ && !(trigger_ && armed_);
        case 2:
        case 3:
            return (!loaded_ && !loadPending_) || !gate_;
        default:
            return true;
    }
}

// The test of nullCount_ rules out a new count still waiting for the next change of OUT, which
// would alter the period.
bool Counter8254::SquareWaveRunning() const {
    return mode_ == 3 && loaded_ && !loadPending_ && gate_ && !nullCount_;
}

}  // namespace sim
