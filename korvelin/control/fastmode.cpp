#include "korvelin/control/fastmode.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korvelin/control/fastmode_sampler.h"
#include "korvelin/control/time_options.h"
#include "korvelin/files/fastmode_file.h"
#include "korvelin/lines/record_fields.h"
#include "korvelin/instrument/board.h"
#include "korvelin/instrument/gate_times.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/screen/time_date.h"
#include "korvelin/tui/display.h"
#include "platform/realtime_guard.h"
#include "platform/step.h"
#include "formats/text.h"

namespace korvelin {

namespace {

// How long a message stays before the next one of a run replaces it: long
// enough to be read at the telescope.
constexpr double MessageHold = 2.0;
constexpr int MessageRoom = 77;  // what the message line shows after its blank

constexpr std::string_view NoFileNotice = "No data file open: the points are not recorded.";

double Spacing(const Korvelin& k) { return k.Instrument.Board.IntegrationMs / 1000.0 + 0.001; }

int Kept(const Korvelin& k) { return KeptPoints(k.Fast); }
std::size_t Slot(const Korvelin& k, int r) { return PointSlot(k.Fast, r); }

// Each kept point's time: its gate's latest end, carried from the monotonic
// clock onto UT by one reading of both clocks, with how much earlier the
// gate may have ended; the run is dated by its first point.
void TimePoints(Korvelin& k) {
    FastModeState& fast = k.Fast;
    const int kept = Kept(k);
    const std::size_t n = static_cast<std::size_t>(kept);
    std::vector<double> before(n), triggered(n), seen(n);
    for (int r = 1; r <= kept; ++r) {
        const std::size_t i = static_cast<std::size_t>(r - 1);
        before[i] = fast.TriggeredBefore[Slot(k, r)];
        triggered[i] = fast.Triggered[Slot(k, r)];
        seen[i] = fast.Seen[Slot(k, r)];
    }
    const double integration = std::max(k.Instrument.Board.IntegrationMs, 0) / 1000.0;
    std::vector<double> ends = GateEnds(triggered, seen, integration, Spacing(k));
    std::vector<double> earliest = GateEarliestEnds(before, integration, Spacing(k));
    fast.Slips = SlipsBetween(ends, Spacing(k));

    fast.PointTimes.resize(n);
    fast.PointBounds.resize(n);
    if (n == 0) return;
    const UTMoment first = UTAt(k, ends.front());
    fast.RunDate = first.Date;
    for (std::size_t i = 0; i < n; ++i) {
        fast.PointTimes[i] = DayTime(first.Seconds + (ends[i] - ends.front()));
        fast.PointBounds[i] = std::max(ends[i] - earliest[i], 0.0);
    }
    fast.EndTime = fast.PointTimes.back();
    fast.RunTiming = FastTimingWords(fast.PointBounds, WideTimeBound);
    fast.RunHeaderWritten = false;
}

void FillPoint(Korvelin& k, int r) {
    k.FastPoint.Number = r;
    k.FastPoint.Time = SecondsText(k.Fast.PointTimes[static_cast<std::size_t>(r - 1)]);
    k.FastPoint.Count = k.Fast.FastCounts[static_cast<std::size_t>(r)];
    k.FastPoint.Overflow = k.Fast.Overflowed[Slot(k, r)] != 0;
}

// Messages shown one after another, each held a moment; the last stays.
void ShowInTurn(Korvelin& k, const std::vector<std::string>& messages) {
    for (std::size_t i = 0; i < messages.size(); ++i) {
        MESSAGE(k, messages[i]);
        if (i + 1 < messages.size()) platform::Wait(k.Io, MessageHold);
    }
}

// What the observer is told once a run is over, the most pressing last.
std::vector<std::string> RunMessages(Korvelin& k, int mode, bool recorded, int overflows) {
    std::vector<std::string> messages;
    const std::string done = "Done with FastMode.";
    if (mode == 0) {
        messages.push_back(done);
    } else if (!recorded) {
        messages.push_back(done + " " + std::string(NoFileNotice));
    } else {
        // Where the light curve of the run can be drawn.
        std::string picture = "Picture: " + PictureCommand(k);
        if (done.size() + 1 + picture.size() <= MessageRoom) {
            messages.push_back(done + " " + picture);
        } else {
            messages.push_back(done);
            messages.push_back(picture);
        }
    }
    const std::string wide = HeldPointsWords(k.Fast.PointBounds, WideTimeBound);
    if (k.Fast.Slips > 0) {
        std::string slips = "FastMode timing slipped" + formats::IntegerText(k.Fast.Slips) + " times.";
        messages.push_back(wide.empty() ? slips : slips + " " + wide);
    } else if (!wide.empty()) {
        messages.push_back("FastMode timing: " + wide);
    }
    if (overflows > 0) messages.push_back(std::string(OverflowNotice));
    // The data file went during the run: where its points are now.
    if (recorded && !k.Files.KeptLinesMessage.empty()) messages.push_back(k.Files.KeptLinesMessage);
    return messages;
}

}  // namespace

void RunFastMode(Korvelin& k, int mode) {
    ObservingState& st = k.State;
    FastModeState& fast = k.Fast;
    if (st.FInterval < 1) {
        MESSAGE(k, "You must set your FIntervals before running a FastMode!");
        return;
    }
    const int points = st.FInterval;
    k.Files.KeptLinesMessage.clear();
    BeginSampling(fast, points);
    fast.PointSpacing = static_cast<float>(k.Instrument.Board.IntegrationMs / 1000.0 + 0.001);
    fast.Slips = 0;
    fast.Written = 0;
    fast.PointTimes.clear();
    fast.PointBounds.clear();
    fast.RunHeaderWritten = false;
    fast.Recording = false;

    // A file to write to: open, or named before an OList took its place.
    const bool fileToWrite = k.Files.FileState != FilesOpen::Nothing && !k.Files.DataFileName.empty();
    if (mode != 0 && !fileToWrite) {
        // An occultation run that leaves no record is an event lost: the
        // observer hears of it before the run, while there is time to open
        // a file.
        MESSAGE(k, NoFileNotice);
        platform::Wait(k.Io, MessageHold);
    }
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
    platform::Step(k.Io);
    // From here on an end signal writes the points counted so far.
    fast.Recording = mode != 0 && fileToWrite;

    {
        // The series keeps the board's rhythm best when nothing else on the
        // machine gets in its way.
        platform::RealTimeGuard priority(k.Io.Clock);
        auto sample = [&](bool shifting) {
            double value = 0;
            GateSample gate;
            gate.Counted = ReadOnce(k.Instrument, value);
            if (k.Instrument.Board.NoResponse) return false;
            gate.Count = value;
            gate.Overflow = k.Instrument.Board.Overflow;
            gate.TriggeredBefore = k.Instrument.Board.GateTriggeredBefore;
            gate.Triggered = k.Instrument.Board.GateTriggered;
            gate.Seen = k.Io.Clock.Monotonic();
            AddGate(fast, gate, shifting);
            return true;
        };
        // First phase: nothing but the gates, and the moment each was done.
        while (fast.PointIndex < points)
            if (!sample(false)) break;

        // Second phase (FastMode-B): sample on, keeping the last points, until a key.
        if (mode == 2 && !k.Instrument.Board.NoResponse) {
            BeginPhase(fast);
            for (;;) {
                if (!sample(true)) break;
                if (!k.Io.Keyboard.ReadKey().empty()) break;
            }
        }
    }
    // Without a board answering there is no series to time, show or write:
    // the message of the gate says why.
    if (k.Instrument.Board.NoResponse) {
        fast.PointIndex = 0;
        fast.Recording = false;
        return;
    }
    TimePoints(k);

    const int first = mode != 0 ? 1 : points >= 11 ? points - 10 : 1;
    int overflows = 0;
    for (int r = 1; r <= points; ++r) overflows += fast.Overflowed[Slot(k, r)];
    for (int r = first; r <= points; ++r) {
        FillPoint(k, r);
        ShowFastModeLine(k, k.FastPoint.Time, r,
                         k.FastPoint.Overflow ? std::string(FastOverflowText) : formats::IntegerText(k.FastPoint.Count));
        UpdateClock(k);
        if (!fast.Recording) continue;
        WriteFastRecord(k, k.FastPoint);
        fast.Written = r;
    }
    // One sync for the run: the points are on the disk before the run says
    // it is done.
    const bool recorded = fast.Recording;
    if (recorded) SyncFastFile(k);
    fast.Recording = false;
    ShowInTurn(k, RunMessages(k, mode, recorded, overflows));
    fast.PointIndex = 0;
}

void KeepFastModePoints(Korvelin& k) {
    FastModeState& fast = k.Fast;
    if (!fast.Recording || fast.Samples == 0) return;
    fast.Recording = false;
    if (fast.PointTimes.size() != static_cast<std::size_t>(Kept(k))) TimePoints(k);
    for (int r = fast.Written + 1; r <= Kept(k); ++r) {
        FillPoint(k, r);
        WriteFastRecord(k, k.FastPoint);
        fast.Written = r;
    }
    SyncFastFile(k);
}

}  // namespace korvelin
