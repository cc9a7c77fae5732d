// The speaker and the bell. Tones never block longer than their own
// duration; the waits go through the step (see step.h). The events are kept
// in counts so the tests can see what sounded.
#pragma once

#include <vector>

namespace platform {

class Console;

class Speaker {
public:
    explicit Speaker(Console& console) : console_(console) {}
    void ToneOn(int divisor);                 // 1,193,182 / d Hz; 0 counts as 65536, negative as 65536 + d
    void Restore();                           // back to silence
    void Bell();
    void StartTone(int hz);                   // used by TimedTone
    int TonesAt(int hz) const;                // how many tones of that frequency started
    int Bells() const { return bells_; }
    const std::vector<int>& Tones() const { return tones_; }

private:
    Console& console_;
    std::vector<int> tones_;   // frequencies in Hz, in order
    int bells_ = 0;
};

}  // namespace platform
