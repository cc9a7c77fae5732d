/*
 * Each write or sync advances a counter shared by all channels, is logged before its fault is
 * looked up, and gets the first planted code for that count, or 0.
 */
#include "platform/file_faults.h"

#include <algorithm>

namespace platform {

int FileFaults::SyncsOn(int channel) const {
    const std::string entry = "sync " + std::to_string(channel);
    // The whole entry must match, so "sync 3 failed" and "sync 31" do not count for channel 3.
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

int FileFaults::NextWrite(int channel, std::size_t size, std::size_t& landed) {
    ++writes;
    log.push_back("write " + std::to_string(channel) + " " + std::to_string(size));
    landed = size;
    for (const WriteFault& fault : writeFaults) {
        if (fault.write != writes) continue;
        // A planted 100 on a 40-byte write lands 40.
        landed = std::min(fault.landed, size);
        return fault.code;
    }
    return 0;
}

int FileFaults::NextSync(int channel) {
    ++syncs;
    log.push_back("sync " + std::to_string(channel));
    for (const SyncFault& fault : syncFaults)
        if (fault.sync == syncs) return fault.code;
    return 0;
}

void FileFaults::Closed(int channel) { log.push_back("close " + std::to_string(channel)); }

void FileFaults::Failed() {
    if (!log.empty()) log.back() += " failed";
}

}  // namespace platform
