// Faults a test plants in Files, and a log of what the files were asked to
// do. With a plan installed (Files::SetFaults) a test can fail any write or
// sync of a program, or let a write stop short, and see what the program
// leaves on the disk and on the screen; the log shows whether every line it
// wrote was synced. Without a plan Files does exactly what it always does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct FileFaults {
    // The n-th write (from 1, over all channels, since the plan was
    // installed) fails with code once `landed` of its bytes have reached the
    // file: 0 is a write that failed outright, more is a short write.
    struct WriteFault {
        int write = 0;
        int code = 0;
        std::size_t landed = 0;
    };
    // The n-th sync (from 1, over all channels) fails with code.
    struct SyncFault {
        int sync = 0;
        int code = 0;
    };
    std::vector<WriteFault> writeFaults;
    std::vector<SyncFault> syncFaults;

    // What happened, in order: "write C N" (channel C, N bytes asked, line
    // end included), "sync C", "close C"; a failed step adds " failed".
    std::vector<std::string> log;
    int writes = 0;
    int syncs = 0;

    // Syncs made on one channel (failed ones not counted).
    int SyncsOn(int channel) const;

    // Files' side: the fault, if any, of the next write or sync (0: none).
    int NextWrite(int channel, std::size_t size, std::size_t& landed);
    int NextSync(int channel);
    void Closed(int channel);
    void Failed();   // the step just logged failed after all
};

}  // namespace platform
