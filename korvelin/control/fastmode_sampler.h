// FastMode's sampling, apart from the board and the clock: each gate's
// outcome goes into the run's buffers, FastMode-B's second phase shifting
// the oldest point out, and the kept points are found in order afterwards.
#pragma once

#include <cstddef>

#include "korvelin/context/fastmode_state.h"

namespace korvelin {

// One gate as the sampler takes it: whether it counted a pulse, the count
// and whether it overflowed the counter (both meaningful only when it
// counted), and the monotonic times around its trigger and when it was
// seen ended.
struct GateSample {
    bool Counted = false;
    double Count = 0;
    bool Overflow = false;
    double TriggeredBefore = 0;
    double Triggered = 0;
    double Seen = 0;
};

// Empties the buffers for a run of `points` points (at least 1).
void BeginSampling(FastModeState& fast, int points);
// A new phase: the value carried into a gate that counts nothing starts
// again from 0, not an overflow.
void BeginPhase(FastModeState& fast);
// One gate. In the first phase (`shifting` false) it is the next point;
// in the second it is the newest and the oldest is shifted out. A gate that
// counted nothing keeps the previous point's value, and with it the
// previous point's overflow mark: the value carried is the counter's floor,
// never a count of its own.
void AddGate(FastModeState& fast, const GateSample& gate, bool shifting);

// The points held: all of them once the first phase is done, else those
// counted so far.
int KeptPoints(const FastModeState& fast);
// The ring position of kept point r (1..KeptPoints), oldest first.
std::size_t PointSlot(const FastModeState& fast, int r);

}  // namespace korvelin
