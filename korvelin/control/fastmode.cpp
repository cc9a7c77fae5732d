#include "korvelin/control/fastmode.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "korvelin/files/fastmode_file.h"
#include "korvelin/instrument/board.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/screen/time_date.h"
#include "korvelin/tui/display.h"
#include "platform/realtime_guard.h"
#include "platform/step.h"
#include "platform/text.h"

namespace korvelin {

namespace {

constexpr double SecondsPerDay = 86400.0;
constexpr double Tick = 0.001;   // the gate timer's clock

std::int32_t Rounded(double v) { return static_cast<std::int32_t>(platform::RoundEven(v)); }

}  // namespace

// How many of the kept points' gates did not follow the previous one within
// the board's rhythm. The one-shot starts on the first millisecond tick after
// its trigger, so a gate triggered within a millisecond of the previous
// gate's end ends exactly one spacing after it, and a later trigger makes it
// end whole milliseconds later still: every earlier point's time is then off
// by that much.
//
// seen holds, oldest first, when the program found each gate ended: the true
// end plus the short while until it looked, which a busy machine can
// stretch now and then. A gate ended no later than it was seen, and no later
// than any later gate's sighting less the spacings between them, so the
// least of these over a few points bounds its end closely even when one
// look came late. A slip shows as two neighbouring bounds further apart than
// a spacing and half a tick. The few points keep the board's and the
// computer's clocks, which drift apart slowly, out of the comparison.
int CountSlips(const std::vector<double>& seen, double spacing) {
    constexpr std::size_t Window = 8;
    const std::size_t n = seen.size();
    auto latestEnd = [&](std::size_t i) {
        double bound = seen[i];
        for (std::size_t j = i + 1; j < std::min(n, i + Window); ++j)
            bound = std::min(bound, seen[j] - static_cast<double>(j - i) * spacing);
        return bound;
    };
    int slips = 0;
    double previous = n > 0 ? latestEnd(0) : 0;
    for (std::size_t i = 1; i < n; ++i) {
        double bound = latestEnd(i);
        if (bound - previous > spacing + Tick / 2) ++slips;
        previous = bound;
    }
    return slips;
}

namespace {

// A time of day in 0..86400: a series that runs over midnight gives its
// earlier points the times of the day before.
double DayTime(double seconds) {
    double t = std::fmod(seconds, SecondsPerDay);
    return t < 0 ? t + SecondsPerDay : t;
}

}  // namespace

void RunFastMode(Korvelin& k, int mode) {
    ObservingState& st = k.state;
    FastModeState& fast = k.fast;
    if (st.FInterval < 1) {
        MESSAGE(k, "You must set your FIntervals before running a FastMode!");
        return;
    }
    const int points = st.FInterval;
    fast.FastCounts.assign(static_cast<std::size_t>(points) + 1, 0);
    fast.PointIndex = 0;
    fast.PointSpacing = static_cast<float>(k.instrument.board.IntegrationMs / 1000.0 + 0.001);
    fast.Slips = 0;
    // The times are worked out in double precision, so they are not cut to
    // the coarse steps of a single-precision value late in the day.
    const double spacing = k.instrument.board.IntegrationMs / 1000.0 + 0.001;
    // When each kept point's gate was seen to end, by sample number modulo
    // the points (mode 2 keeps sampling over them).
    std::vector<double> seen(static_cast<std::size_t>(points), 0.0);
    long long samples = 0;

    if (mode == 2) {
        MESSAGE(k, "Press any key to begin FastMode...");
        WaitKey(k);
    }
    if (mode == 0) {
        MESSAGE(k, "Testing FastMode.  Please wait...");
    } else if (mode == 1) {
        MESSAGE(k, "Running FastMode.  Please wait...");
    } else {
        MESSAGE(k, "Running Fastmode-B.  Press any key to end...");
    }
    // Let the message show before the series; nothing is drawn during it.
    platform::Step(k.io);

    double endTime = 0;
    {
        // The series keeps the board's rhythm best when nothing else on the
        // machine gets in its way.
        platform::RealTimeGuard priority(k.io.clock);
        double value = 0;
        // First phase: nothing but the gates, and the moment each was done.
        do {
            ++fast.PointIndex;
            ReadOnce(k.instrument, value);
            if (k.instrument.board.NoResponse) break;
            seen[static_cast<std::size_t>(samples++ % points)] = k.io.clock.Monotonic();
            fast.FastCounts[static_cast<std::size_t>(fast.PointIndex)] = Rounded(value);
        } while (fast.PointIndex < points);
        if (mode != 2) endTime = k.io.clock.TimeOfDay();

        // Second phase (FastMode-B): sample on, keeping the last points, until a key.
        if (mode == 2 && !k.instrument.board.NoResponse) {
            double w = 0;
            for (;;) {
                ReadOnce(k.instrument, w);
                if (k.instrument.board.NoResponse) break;
                seen[static_cast<std::size_t>(samples++ % points)] = k.io.clock.Monotonic();
                std::move(fast.FastCounts.begin() + 1, fast.FastCounts.end(), fast.FastCounts.begin());
                fast.FastCounts[static_cast<std::size_t>(points)] = Rounded(w);
                if (!k.io.keyboard.ReadKey().empty()) break;
            }
            endTime = k.io.clock.TimeOfDay();
        }
    }
    // Without a board answering there is no series to time, show or write:
    // the message of the gate says why.
    if (k.instrument.board.NoResponse) {
        fast.PointIndex = 0;
        return;
    }
    endTime = ToUTSeconds(k, endTime);
    fast.EndTime = endTime;

    std::vector<double> kept(static_cast<std::size_t>(points));
    for (int r = 1; r <= points; ++r)
        kept[static_cast<std::size_t>(r - 1)] = seen[static_cast<std::size_t>((samples - points + r - 1) % points)];
    fast.Slips = CountSlips(kept, spacing);

    MESSAGE(k, "Done with FastMode.");
    if (fast.Slips > 0) {
        MESSAGE(k, "FastMode timing slipped" + platform::IntegerText(fast.Slips) + " times.");
    }

    auto timeOf = [&](int r) { return SecondsText(DayTime(endTime - (points - r) * spacing)); };
    const int first = mode != 0 ? 1 : points >= 11 ? points - 10 : 1;
    for (int r = first; r <= points; ++r) {
        std::string time = timeOf(r);
        std::int32_t count = fast.FastCounts[static_cast<std::size_t>(r)];
        ShowFastModeLine(k, time, r, platform::IntegerText(count));
        UpdateClock(k);
        if (mode == 0) continue;
        k.fastPoint.Number = r;
        k.fastPoint.Time = time;
        k.fastPoint.Count = count;
        if (k.files.FileState != FilesOpen::Nothing) WriteFastRecord(k, k.fastPoint);
    }
    if (mode != 0 && k.files.FileState != FilesOpen::Nothing) SyncFastFile(k);
    fast.PointIndex = 0;
}

}  // namespace korvelin
