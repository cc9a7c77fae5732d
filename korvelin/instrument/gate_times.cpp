#include "korvelin/instrument/gate_times.h"

#include <algorithm>
#include <cmath>

namespace korvelin {

namespace {
constexpr double SecondsPerDay = 86400.0;
constexpr double Tick = 0.001;   // the gate timer's clock
}  // namespace

// The one-shot starts on the first millisecond tick after its trigger, so a
// gate ends within a tick after its trigger plus the integration time, and
// the program sees it end a short while later, which a busy machine can
// stretch now and then. A gate triggered within a tick of the previous
// gate's end ends exactly one spacing after it, and a later trigger makes it
// end later still: a gate therefore also ended no later than any later
// gate's bound less the spacings between them. The least of these over a few
// points bounds its end to a fraction of a millisecond even when one look
// came late, and never to more than a tick whatever came late. The few
// points keep the board's and the computer's clocks, which drift apart
// slowly, out of the comparison. Without the triggers the sightings alone
// give the bounds.
std::vector<double> GateEnds(const std::vector<double>& triggered, const std::vector<double>& seen,
                             double integration, double spacing) {
    constexpr std::size_t Window = 8;
    const std::size_t n = seen.size();
    std::vector<double> own(n), ends(n);
    for (std::size_t i = 0; i < n; ++i)
        own[i] = triggered.size() == n ? std::min(seen[i], triggered[i] + integration + Tick) : seen[i];
    for (std::size_t i = 0; i < n; ++i) {
        double bound = own[i];
        for (std::size_t j = i + 1; j < std::min(n, i + Window); ++j)
            bound = std::min(bound, own[j] - static_cast<double>(j - i) * spacing);
        ends[i] = bound;
    }
    return ends;
}

// A gate started on a tick after its trigger, so it ended no earlier than
// the trigger plus the integration; and a spacing or more after the gate
// before it, whose own earliest end carries on over a few points as the
// latest ends do.
std::vector<double> GateEarliestEnds(const std::vector<double>& triggeredBefore, double integration,
                                     double spacing) {
    constexpr std::size_t Window = 8;
    const std::size_t n = triggeredBefore.size();
    std::vector<double> ends(n);
    for (std::size_t i = 0; i < n; ++i) {
        double bound = triggeredBefore[i] + integration;
        for (std::size_t m = 1; m < Window && m <= i; ++m)
            bound = std::max(bound, triggeredBefore[i - m] + integration + static_cast<double>(m) * spacing);
        ends[i] = bound;
    }
    return ends;
}

// A slip: two neighbouring ends further apart than a spacing and half a tick.
int SlipsBetween(const std::vector<double>& ends, double spacing) {
    int slips = 0;
    for (std::size_t i = 1; i < ends.size(); ++i)
        if (ends[i] - ends[i - 1] > spacing + Tick / 2) ++slips;
    return slips;
}

int CountSlips(const std::vector<double>& seen, double spacing) {
    return SlipsBetween(GateEnds({}, seen, 0, spacing), spacing);
}

double DayTime(double seconds) {
    double t = std::fmod(seconds, SecondsPerDay);
    return t < 0 ? t + SecondsPerDay : t;
}

}  // namespace korvelin
