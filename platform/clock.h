// The clocks: the time of day and the date (what the observer sees and
// records) and a monotonic clock (for pacing waits and timing gates).
#pragma once

#include <string>

namespace platform {

struct WallTime {
    std::string Date;     // MM-DD-YYYY
    double Seconds = 0;   // since midnight, millisecond resolution or better
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual WallTime Now() = 0;           // date and time of day of one instant
    // The same instant in Universal Time, whatever the PC clock keeps (the
    // simulated sky needs the true UT); a virtual clock reads UT.
    virtual WallTime UniversalTime() { return Now(); }
    virtual double Monotonic() = 0;       // seconds from an arbitrary origin
    // The PC clock keeps UT (true) or local time (false); the system clock
    // then reads UTC or the local time zone. A virtual clock ignores it.
    virtual void SetKeepsUT(bool) {}
    // Advances a virtual clock; the system clock ignores it (time passes by itself).
    virtual void Advance(double) {}
    // Time moves on by Advance: a wait ends on time without spinning, and
    // raising the program's priority would gain nothing.
    virtual bool IsVirtual() const { return false; }
    // A wait that only lets time pass (platform::PassTime) moves the clock
    // on at once instead of idling; true for the test clock only.
    virtual bool SkipsTimedWaits() const { return false; }
    // Whether the clock is kept synchronised to true time, so that the times
    // it gives readings can be trusted to the millisecond.
    virtual bool Synchronised() = 0;

    double TimeOfDay() { return Now().Seconds; }
    std::string Date() { return Now().Date; }
};

class SystemClock : public Clock {
public:
    WallTime Now() override;
    WallTime UniversalTime() override;
    double Monotonic() override;
    void SetKeepsUT(bool ut) override { keepsUT_ = ut; }
    // The kernel's view: false when the clock is not synchronised
    // (TIME_ERROR, STA_UNSYNC) or its estimated error exceeds 50 ms.
    bool Synchronised() override;

protected:
    // The clock read, moved on by ahead seconds.
    WallTime Read(bool ut, double ahead = 0);
    bool keepsUT_ = false;
};

// The test clock of the built programs: the system clock, except that a
// wait which only lets time pass (the stepper's pulses, the pause before a
// gate, the gate itself, a message held on the screen) ends at once and
// moves the clock on by its length, so that a test driving the program on
// a real terminal runs in seconds. Waits for the observer (the main loop, a
// question) still pass in real time. Given by the tests only, through
// ProgramClock (platform/program_clock.h).
class TestClock : public SystemClock {
public:
    WallTime Now() override { return Read(keepsUT_, skipped_); }
    WallTime UniversalTime() override { return Read(true, skipped_); }
    double Monotonic() override { return SystemClock::Monotonic() + skipped_; }
    void Advance(double seconds) override {
        if (seconds > 0) skipped_ += seconds;
    }
    bool IsVirtual() const override { return true; }
    bool SkipsTimedWaits() const override { return true; }

private:
    double skipped_ = 0;   // seconds the skipped waits would have taken
};

// Starts at a chosen date and time and moves only when advanced (the step's
// idling advances it). Monotonic time starts at 1000 s.
class VirtualClock : public Clock {
public:
    VirtualClock(int year, int month, int day, double secondsOfDay);
    WallTime Now() override;
    double Monotonic() override { return 1000.0 + elapsed_; }
    void Advance(double seconds) override;
    bool IsVirtual() const override { return true; }
    // Synchronised until a test says otherwise.
    bool Synchronised() override { return synchronised_; }
    void SetSynchronised(bool synchronised) { synchronised_ = synchronised; }
    void Set(int year, int month, int day, double secondsOfDay);

private:
    bool synchronised_ = true;
    int year_, month_, day_;
    double start_;        // seconds of day at elapsed 0
    double elapsed_ = 0;
};

}  // namespace platform
