#include "korvelin/control/fastmode.h"

#include <cmath>
#include <sched.h>
#include <sys/mman.h>

#include "korvelin/control/status_display.h"
#include "korvelin/control/time_date.h"
#include "korvelin/files/fastmode_file.h"
#include "korvelin/instrument/board.h"
#include "korvelin/tui/display.h"
#include "platform/step.h"
#include "platform/text.h"

namespace korvelin {

namespace {

// The first phase keeps the board's rhythm best when nothing else on the
// machine gets in its way: where the system allows it, the series runs at a
// raised real-time priority with its memory locked, and both are given back
// afterwards. Without the permission it simply runs as it is.
class SeriesPriority {
public:
    SeriesPriority() {
        locked_ = mlockall(MCL_CURRENT | MCL_FUTURE) == 0;
        if (sched_getparam(0, &saved_) == 0) {
            savedPolicy_ = sched_getscheduler(0);
            sched_param raised{};
            raised.sched_priority = sched_get_priority_min(SCHED_FIFO);
            raised_ = savedPolicy_ >= 0 && sched_setscheduler(0, SCHED_FIFO, &raised) == 0;
        }
    }
    ~SeriesPriority() {
        if (raised_) sched_setscheduler(0, savedPolicy_, &saved_);
        if (locked_) munlockall();
    }
    SeriesPriority(const SeriesPriority&) = delete;
    SeriesPriority& operator=(const SeriesPriority&) = delete;

private:
    sched_param saved_{};
    int savedPolicy_ = -1;
    bool raised_ = false;
    bool locked_ = false;
};

std::int32_t Rounded(double v) { return static_cast<std::int32_t>(platform::RoundEven(v)); }

// Whether a gate ended later than the board's rhythm allows: a gate
// triggered within a millisecond of the previous gate's end ends exactly one
// spacing after it, so anything a tick later means the trigger came late and
// every earlier point's time is off by at least that much.
bool Slipped(double previousEnd, double end, double spacing) {
    return previousEnd >= 0 && end - previousEnd > spacing + 0.0005;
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
    fast.FastCounts.assign(points + 1, 0);
    fast.PointIndex = 0;
    fast.PointSpacing = static_cast<float>(st.IntegrationMs / 1000.0 + 0.001);
    fast.Slips = 0;
    // The times are worked out in double precision, so they are not cut to
    // the coarse steps of a single-precision value late in the day.
    const double spacing = st.IntegrationMs / 1000.0 + 0.001;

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
        SeriesPriority priority;
        double value = 0;
        double previousEnd = -1;
        // First phase: nothing but the gates.
        do {
            ++fast.PointIndex;
            ReadOnce(k, value);
            double end = k.io.clock.Monotonic();
            if (Slipped(previousEnd, end, spacing)) ++fast.Slips;
            previousEnd = end;
            fast.FastCounts[fast.PointIndex] = Rounded(value);
        } while (fast.PointIndex < points);

        // Second phase (FastMode-B): sample on, keeping the last points, until a key.
        if (mode == 2) {
            double w = 0;
            for (;;) {
                ReadOnce(k, w);
                double end = k.io.clock.Monotonic();
                if (Slipped(previousEnd, end, spacing)) ++fast.Slips;
                previousEnd = end;
                for (int h = 1; h <= points; ++h) fast.FastCounts[h - 1] = fast.FastCounts[h];
                fast.FastCounts[points] = Rounded(w);
                if (!k.io.keyboard.ReadKey().empty()) break;
            }
        }
        endTime = ToUTSeconds(k, k.io.clock.TimeOfDay());
    }
    fast.EndTime = endTime;
    MESSAGE(k, "Done with FastMode.");
    if (fast.Slips > 0) {
        MESSAGE(k, "FastMode timing slipped" + platform::IntegerText(fast.Slips) + " times.");
    }

    auto timeOf = [&](int r) { return SecondsText(endTime - (points - r) * spacing); };
    if (mode == 0) {
        int first = points >= 11 ? points - 10 : 1;
        for (int r = first; r <= points; ++r) {
            ShowFastModeLine(k, timeOf(r), r, platform::IntegerText(fast.FastCounts[r]));
            UpdateClock(k);
        }
    } else {
        for (int r = 1; r <= points; ++r) {
            ShowFastModeLine(k, timeOf(r), r, platform::IntegerText(fast.FastCounts[r]));
            k.fastPoint.Number = r;
            k.fastPoint.Time = timeOf(r);
            k.fastPoint.Count = fast.FastCounts[r];
            if (k.files.FileState != 0) WriteFastRecord(k, k.fastPoint);
        }
        if (k.files.FileState != 0) SyncFastFile(k);
    }
    fast.PointIndex = 0;
}

}  // namespace korvelin
