#include "indi/photometer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "indi/file_guard.h"
#include "korvelin/lines/record_fields.h"
#include "korvelin/instrument/board.h"
#include "korvelin/instrument/board_protocol.h"
#include "korvelin/instrument/gate_times.h"
#include "korvelin/instrument/pointing.h"
#include "sim/board_options.h"
#include "platform/realtime_guard.h"
#include "formats/text.h"

namespace pmx_indi {

namespace bp = korvelin::board_protocol;

namespace {

constexpr const char* ProgramName = "indi_pmx_photometer";
constexpr std::uint8_t Counter1Control = 0x72;      // counter 1: the one-shot gate

std::string HexPort(int port) {
    char text[16];
    std::snprintf(text, sizeof text, "&H%X", static_cast<unsigned>(port) & 0xFFFFu);
    return text;
}

double Spacing(int integrationMs) { return integrationMs / 1000.0 + 0.001; }

}  // namespace

Photometer::Photometer() { clock_.SetKeepsUT(true); }

Photometer::~Photometer() { Close(); }

void Photometer::Close() {
    instrument_.reset();
    io_.reset();
    bus_.reset();
    files_.reset();
    lock_.reset();   // last: the board is let go only when nothing drives it
}

int Photometer::FilterPosition() const { return instrument_ ? instrument_->Board.FilterPosition : 1; }

UtStamp Photometer::Now() {
    platform::WallTime now = clock_.Now();
    return {now.Date, now.Seconds};
}

bool Photometer::Open(const BoardOptions& options, std::string& error) {
    Close();
    Begin();
    std::error_code ec;
    if (!std::filesystem::is_directory(options.Directory, ec)) {
        error = "The observing directory " + options.Directory + " does not exist.";
        return false;
    }
    lock_ = platform::BoardLock::Take(options.Backend, options.BasePort, options.Directory, ProgramName, error);
    if (!lock_) return false;
    try {
        return OpenLocked(options, error);
    } catch (...) {
        Close();   // the lock and the board go with a failed connect, whatever failed
        throw;
    }
}

bool Photometer::OpenLocked(const BoardOptions& options, std::string& error) {
    files_ = std::make_unique<platform::Files>(options.Directory);
    if (!ReadSiteFiles(*files_, site_, error)) {
        Close();
        return false;
    }
    sim::BoardChoice choice;
    choice.Kind = options.Backend;
    if (!options.Trace.empty()) {
        // Checked again here: the file may have come since the name was set.
        std::filesystem::path trace = files_->Resolve(options.Trace, true);
        std::optional<std::string> refused = RefuseDirectory(options.Trace);
        if (refused) *refused += ".";
        if (!refused) refused = RefuseSiteFile(options.Trace);
        if (!refused) refused = RefuseTraceFile(trace);
        if (refused) {
            error = "No board trace " + options.Trace + ": " + *refused;
            Close();
            return false;
        }
        choice.TraceFile = trace.string();
    }
    bus_ = sim::MakeBoard(choice, options.BasePort, clock_, *files_, error);
    if (!bus_) {
        Close();
        return false;
    }
    io_ = std::make_unique<platform::Platform>(console_, clock_, *files_, bus_.get());
    instrument_ = std::make_unique<korvelin::Instrument>(*io_);
    korvelin::Instrument& in = *instrument_;
    in.Board.BasePort = options.BasePort;
    in.Board.AutoScale = site_.AutoScale;
    in.Watch = [this] {
        if (abort_) throw Aborted{};
    };

    // Asked before the seven seconds of calibration and homing, so a
    // missing board says so at once.
    if (!korvelin::ProbeBoard(in)) {
        error = "No response from the photometer interface board at " + HexPort(options.BasePort) + ".";
        Close();
        return false;
    }
    korvelin::InitBoard(in);
    return true;
}

// A gate broken off is still open on the board, and the pulse counter
// preset for the next one would count its pulses until the one-shot ran
// out. A control word ends the one-shot at once (its output goes high);
// the gate timer then needs its count again.
void Photometer::EndGate() {
    korvelin::Instrument& in = *instrument_;
    bp::Write(in, bp::CounterControl, Counter1Control);
    bp::LoadGateTimer(in, static_cast<float>(in.Board.IntegrationMs) / 1000.0f);
}

bool Photometer::MoveFilter(int position, std::string& error) {
    Begin();
    if (!instrument_) {
        error = "The photometer is not connected.";
        return false;
    }
    if (position < 1 || position > site_.FilterPositions) {
        error = "There is no filter position " + std::to_string(position) + " (1 to " +
                std::to_string(site_.FilterPositions) + ").";
        return false;
    }
    korvelin::MoveFilter(*instrument_, position);
    return true;
}

bool Photometer::PointAt(const std::string& object) {
    bool sky = korvelin::IsSkyName(object);
    if (instrument_) korvelin::PointTelescope(*instrument_, object, sky);
    return sky;
}

void Photometer::PointAtMount(const MountPointing& pointing) {
    if (instrument_) korvelin::PointTelescopeAt(*instrument_, pointing.RaHours, pointing.DecDegrees, pointing.Moving);
}

void Photometer::SetScale(int scale) {
    if (instrument_) korvelin::SetScale(*instrument_, static_cast<float>(scale));
}

bool Photometer::Read(int integrationMs, Reading& reading, std::string& error) {
    Begin();
    if (!instrument_) {
        error = "The photometer is not connected.";
        return false;
    }
    korvelin::Instrument& in = *instrument_;
    if (in.Board.IntegrationMs != integrationMs) korvelin::SetIntegration(in, static_cast<float>(integrationMs) / 1000.0f);
    double count = 0;
    bool counted = false;
    try {
        counted = korvelin::CountGate(in, count);
    } catch (const Aborted&) {
        EndGate();
        throw;
    }
    reading.End = Now();
    if (in.Board.NoResponse) {
        error = "No response from the photometer interface board.";
        return false;
    }
    // A gate without one pulse is a count of 0 here: a client asked for one
    // reading and gets it (KORVELIN's engine takes another gate instead).
    reading.Count = counted ? static_cast<std::int32_t>(formats::RoundEven(count)) : 0;
    // An overflowed gate's count is only the floor 65536.
    reading.Overflow = counted && in.Board.Overflow;
    reading.IntegrationMs = in.Board.IntegrationMs;
    reading.Scale = in.Board.ScaleSetting > 0 ? in.Board.ScaleSetting : 1;
    reading.Filter = in.Board.FilterPosition;
    return true;
}

bool Photometer::RunSeries(int points, int integrationMs, Series& series, std::string& error) {
    Begin();
    if (!instrument_) {
        error = "The photometer is not connected.";
        return false;
    }
    korvelin::Instrument& in = *instrument_;
    if (in.Board.IntegrationMs != integrationMs) korvelin::SetIntegration(in, static_cast<float>(integrationMs) / 1000.0f);
    std::size_t n = static_cast<std::size_t>(points);
    series.Asked = points;
    series.Aborted = false;
    series.Counts.assign(n, 0);
    series.Overflow.assign(n, false);
    series.IntegrationMs = in.Board.IntegrationMs;
    std::vector<double> before(n, 0.0), triggered(n, 0.0), seen(n, 0.0);
    {
        // Nothing but the gates, back to back, as FastMode takes them; a gate
        // without a pulse keeps the previous point's value, and with it
        // whether that value was an overflow.
        platform::RealTimeGuard priority(clock_);
        double value = 0;
        bool overflow = false;
        for (std::size_t i = 0; i < n; ++i) {
            bool counted = false;
            try {
                counted = korvelin::ReadOnce(in, value);
            } catch (const Aborted&) {
                // The points counted so far are kept, as KORVELIN keeps them.
                EndGate();
                series.Aborted = true;
                n = i;
                break;
            }
            if (in.Board.NoResponse) {
                error = "No response from the photometer interface board.";
                return false;
            }
            if (counted) overflow = in.Board.Overflow;
            before[i] = in.Board.GateTriggeredBefore;
            triggered[i] = in.Board.GateTriggered;
            seen[i] = clock_.Monotonic();
            series.Counts[i] = static_cast<std::int32_t>(formats::RoundEven(value));
            series.Overflow[i] = overflow;
        }
    }
    series.Counts.resize(n);
    series.Overflow.resize(n);
    before.resize(n);
    triggered.resize(n);
    seen.resize(n);
    // Each point the time of its own gate's latest end, carried from the
    // monotonic clock onto UT by one reading of both clocks: a gate that
    // slipped leaves a gap and moves no other point. The earliest ends bound
    // each time from the trigger's other side, and the series is dated by
    // its first point, over midnight too.
    const double spacing = Spacing(series.IntegrationMs);
    const double integration = std::max(series.IntegrationMs, 0) / 1000.0;
    std::vector<double> ends = korvelin::GateEnds(triggered, seen, integration, spacing);
    std::vector<double> earliest = korvelin::GateEarliestEnds(before, integration, spacing);
    series.Slips = korvelin::SlipsBetween(ends, spacing);
    const double clockBefore = clock_.Monotonic();
    series.End = Now();
    const double clockAfter = clock_.Monotonic();
    const double offset = series.End.Seconds - (clockBefore + clockAfter) / 2;
    series.Seconds.resize(n);
    series.Bounds.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        series.Seconds[i] = korvelin::DayTime(ends[i] + offset);
        series.Bounds[i] = std::max(ends[i] - earliest[i], 0.0);
    }
    const double firstDays = n ? std::floor((ends[0] + offset) / 86400.0) : 0;
    series.FirstDate = korvelin::DateMoved(series.End.Date, static_cast<long>(firstDays));
    return true;
}

}  // namespace pmx_indi
