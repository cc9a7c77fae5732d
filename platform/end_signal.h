// SIGTERM and SIGINT as a descriptor to read, for a program whose event loop
// watches descriptors (the INDI driver): the signals are held back in every
// thread, so none of them ends the program in the middle of a write, and
// the loop hears of them when it next looks.
#pragma once

namespace platform {

// Holds the end signals back in the calling thread and every thread it
// starts afterwards. Call it first in main, before any thread exists.
void HoldEndSignals();

class EndSignal {
public:
    EndSignal();   // a descriptor for the signals held back; -1 when the kernel gives none
    ~EndSignal();
    EndSignal(const EndSignal&) = delete;
    EndSignal& operator=(const EndSignal&) = delete;

    int Descriptor() const { return fd_; }
    // The signal that came (SIGTERM, SIGINT), 0 when none is waiting.
    int Take();

private:
    int fd_ = -1;
};

}  // namespace platform
