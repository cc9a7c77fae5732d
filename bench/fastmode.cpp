// FastMode-A in real time on the simulated board: how fast the points come,
// whether the board's rhythm held (slips), and how far each point's recorded
// time lies from the moment its gate really ended.
//
// The simulator records the monotonic time at which every gate ended. The
// program's times are times of day; one offset between the two clocks,
// taken right after the run, maps the gate ends onto the time of day, so
// what is compared is the spacing of the points and the reading of the end
// time, not the clocks' offset.
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/bench_support.h"
#include "korvelin/context/korvelin.h"
#include "korvelin/control/fastmode.h"
#include "korvelin/control/instrument_link.h"
#include "korvelin/instrument/board.h"
#include "korvelin/instrument/board_protocol.h"
#include "platform/board/simulated_board.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

// Stamps, for every gate, when the program triggered it and when it read
// the count's high byte (the end of its reading), so a slip can be traced
// to the wait that made it.
class StampingBus : public platform::PortBus {
public:
    StampingBus(platform::PortBus& inner, platform::Clock& clock) : inner_(inner), clock_(clock) {}
    std::uint8_t In(std::uint16_t port) override {
        std::uint8_t value = inner_.In(port);
        if ((port & 7) == 6 && ++countReads_ % 3 == 0) reads.push_back(clock_.Monotonic());
        return value;
    }
    void Out(std::uint16_t port, std::uint8_t value) override {
        if ((port & 7) == 0 && value == 4) {
            triggers.push_back(clock_.Monotonic());
            countReads_ = 0;
        }
        inner_.Out(port, value);
    }
    std::vector<double> triggers, reads;

private:
    platform::PortBus& inner_;
    platform::Clock& clock_;
    int countReads_ = 0;
};

// Time of day minus monotonic time, read as closely together as possible:
// the smallest bracket of several tries.
double ClockOffset(platform::SystemClock& clock) {
    double best = 1e9, offset = 0;
    for (int i = 0; i < 20; ++i) {
        double m0 = clock.Monotonic();
        double tod = clock.TimeOfDay();
        double m1 = clock.Monotonic();
        if (m1 - m0 < best) {
            best = m1 - m0;
            offset = tod - (m0 + m1) / 2;
        }
    }
    return offset;
}

struct Figures {
    double pointsPerSecond = 0;   // over the first phase, from the board's gate ends
    double commandSeconds = 0;    // the whole command, formatting included
    int slips = 0;                // as the program counted them
    int boardSlips = 0;           // gates that ended later than one spacing after the previous one
    double largest = 0, rms = 0;  // recorded time - real gate end, seconds
    double mean = 0;
};

Figures Run(korvelin::Korvelin& k, platform::board::SimulatedBoard& board, StampingBus& bus,
            platform::SystemClock& clock, int points, int milliseconds) {
    korvelin::board_protocol::LoadGateTimer(k.instrument, static_cast<float>(milliseconds) / 1000.0f);
    k.instrument.board.IntegrationMs = milliseconds;
    k.state.FInterval = points;

    std::uint64_t before = board.GatesEnded();
    bus.triggers.clear();
    bus.reads.clear();
    double start = clock.Monotonic();
    korvelin::RunFastMode(k, 1);
    double offset = ClockOffset(clock);
    Figures f;
    f.commandSeconds = clock.Monotonic() - start;
    f.slips = k.fast.Slips;

    std::vector<double> ends = board.GateEnds();
    if (board.GatesEnded() - before != static_cast<std::uint64_t>(points) ||
        ends.size() < static_cast<std::size_t>(points)) {
        std::printf("  the board ended %llu gates for %d points\n",
                    static_cast<unsigned long long>(board.GatesEnded() - before), points);
        return f;
    }
    ends.erase(ends.begin(), ends.end() - points);

    // The program's rule: point r carries end - (FInterval - r) x spacing.
    const double spacing = milliseconds / 1000.0 + 0.001;
    double sum = 0, sumSquares = 0;
    for (int r = 1; r <= points; ++r) {
        double recorded = k.fast.EndTime - (points - r) * spacing;
        double real = ends[static_cast<std::size_t>(r - 1)] + offset;
        double d = recorded - real;
        f.largest = std::max(f.largest, std::fabs(d));
        sum += d;
        sumSquares += d * d;
        if (r > 1 && ends[static_cast<std::size_t>(r - 1)] - ends[static_cast<std::size_t>(r - 2)] > spacing + 0.0005) {
            ++f.boardSlips;
            std::size_t i = static_cast<std::size_t>(r - 1);
            if (f.boardSlips <= 5 && bus.triggers.size() == ends.size() && bus.reads.size() == ends.size()) {
                std::printf("    slip at point %d: gate %.3f ms late; previous count read %.3f ms after its gate's "
                            "end, trigger %.3f ms after that read\n",
                            r, (ends[i] - ends[i - 1] - spacing) * 1000, (bus.reads[i - 1] - ends[i - 1]) * 1000,
                            (bus.triggers[i] - bus.reads[i - 1]) * 1000);
            }
        }
    }
    f.mean = sum / points;
    f.rms = std::sqrt(sumSquares / points);
    f.pointsPerSecond = points > 1 ? (points - 1) / (ends.back() - ends.front()) : 0;
    return f;
}

// Whether this process may raise its priority and lock its memory, as
// FastMode tries to.
void Permissions() {
    sched_param raised{};
    raised.sched_priority = sched_get_priority_min(SCHED_FIFO);
    sched_param saved{};
    int policy = sched_getscheduler(0);
    sched_getparam(0, &saved);
    bool fifo = sched_setscheduler(0, SCHED_FIFO, &raised) == 0;
    if (fifo) sched_setscheduler(0, policy, &saved);
    bool locked = mlockall(MCL_CURRENT) == 0;
    if (locked) munlockall();
    std::printf("real-time priority %s, memory locking %s\n", fifo ? "allowed" : "not allowed",
                locked ? "allowed" : "not allowed");
}

}  // namespace

int main() {
    platform::SystemClock clock;
    bench::SleepingConsole console;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_fastmode";
    std::filesystem::create_directories(dir);
    platform::Files files(dir);
    platform::board::SimBoardConfig config;
    config.noise = false;
    platform::board::SimulatedBoard board(clock, config);
    StampingBus bus(board, clock);
    platform::Platform io(console, clock, files, &bus);
    korvelin::Korvelin k(io);   // no windows are open: the display draws nothing that is shown
    korvelin::ConnectInstrument(k);

    Permissions();
    korvelin::board_protocol::ProgramCounters(k.instrument);
    k.instrument.board.StepDelay = 50;
    for (int pass = 0; pass < 3; ++pass) korvelin::CalibrateStepDelay(k.instrument);
    const std::int64_t stepDelay = k.instrument.board.StepDelay;
    std::printf("StepDelay %lld after calibration: settle wait %.2f ms\n", static_cast<long long>(stepDelay),
                static_cast<double>(stepDelay / 10) * korvelin::board_protocol::PassSeconds * 1000);
    korvelin::MoveFilter(k.instrument, 2);

    struct Case {
        int points, milliseconds;
    } cases[] = {{10000, 1}, {1000, 10}};
    std::printf("FastMode-A, no data file (target: no slips, RMS <= 0.1 ms, largest <= 1 ms)\n");
    for (const Case& c : cases) {
        Figures f = Run(k, board, bus, clock, c.points, c.milliseconds);
        std::printf("  %5d points of %2d ms: %7.1f points/s (ideal %.1f), command %.2f s, slips %d (board: %d), "
                    "time - gate end: mean %.3f ms, RMS %.3f ms, largest %.3f ms\n",
                    c.points, c.milliseconds, f.pointsPerSecond, 1.0 / (c.milliseconds / 1000.0 + 0.001),
                    f.commandSeconds, f.slips, f.boardSlips, f.mean * 1000, f.rms * 1000, f.largest * 1000);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
