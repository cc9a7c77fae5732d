/*
 * Stores the gates of a FastMode run so that the latest ones can be read back oldest first. Times
 * and overflow marks go into rings indexed by sample number, while counts stay in point order from
 * index 1. BeginSampling must come first, since AddGate and PointSlot divide by the ring size it
 * sets.
 */
#include "korvelin/control/fastmode_sampler.h"

#include <algorithm>
#include <cstdint>

#include "formats/text.h"

namespace korvelin {

void BeginSampling(FastModeState& fast, int points) {
    // At least one slot, so the modulo never divides by zero.
    const std::size_t n = static_cast<std::size_t>(std::max(points, 1));
    fast.FastCounts.assign(n + 1, 0);
    fast.PointIndex = 0;
    fast.Triggered.assign(n, 0.0);
    fast.TriggeredBefore.assign(n, 0.0);
    fast.Seen.assign(n, 0.0);
    fast.Overflowed.assign(n, 0);
    fast.Samples = 0;
    BeginPhase(fast);
}

void BeginPhase(FastModeState& fast) {
    // An empty gate opening a phase thus records 0, not the previous phase's last count.
    fast.CarriedValue = 0;
    fast.CarriedOverflow = false;
}

void AddGate(FastModeState& fast, const GateSample& gate, bool shifting) {
    if (gate.Counted) {
        fast.CarriedValue = gate.Count;
        fast.CarriedOverflow = gate.Overflow;
    }
    const std::size_t points = fast.Seen.size();
    const std::size_t slot = static_cast<std::size_t>(fast.Samples % static_cast<long long>(points));
    fast.TriggeredBefore[slot] = gate.TriggeredBefore;
    fast.Triggered[slot] = gate.Triggered;
    fast.Seen[slot] = gate.Seen;
    fast.Overflowed[slot] = fast.CarriedOverflow ? 1 : 0;
    const auto value = static_cast<std::int32_t>(formats::RoundEven(fast.CarriedValue));
    if (shifting) {
        // With three points, counts 5, 6, 7 and a new 8 become 6, 7, 8; the 5 lands in unused
        // index 0.
        std::move(fast.FastCounts.begin() + 1, fast.FastCounts.end(), fast.FastCounts.begin());
        fast.FastCounts[points] = value;
    } else {
        fast.FastCounts[static_cast<std::size_t>(++fast.PointIndex)] = value;
    }
    ++fast.Samples;
}

int KeptPoints(const FastModeState& fast) {
    return static_cast<int>(std::min<long long>(fast.Samples, static_cast<long long>(fast.Seen.size())));
}

std::size_t PointSlot(const FastModeState& fast, int r) {
    const long long size = static_cast<long long>(fast.Seen.size());
    // With 10 slots and 13 samples, point 1 is in slot 3 and point 10 in slot 2.
    return static_cast<std::size_t>((fast.Samples - KeptPoints(fast) + r - 1) % size);
}

}  // namespace korvelin
