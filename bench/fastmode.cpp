// FastMode-A in real time on the simulated board, with every core of the
// machine kept busy: how fast the points come, whether the board's rhythm
// held (slips), and how far each point's recorded time lies from the moment
// its gate really ended. Both with the real-time priority FastMode asks for
// and, after the bench has given up the right to it, without.
//
// The simulator records the monotonic time at which every gate ended. The
// program's times are times of day; one offset between the two clocks,
// taken right after the run, maps the gate ends onto the time of day, so
// what is compared is each point's own time, not the clocks' offset.
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "korvelin/context/korvelin.h"
#include "korvelin/control/fastmode.h"
#include "korvelin/control/instrument_link.h"
#include "korvelin/instrument/gate_times.h"
#include "korvelin/instrument/board.h"
#include "korvelin/instrument/board_protocol.h"
#include "korvelin/screen/time_date.h"
#include "sim/simulated_board.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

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

// Seconds of day from the HH:MM:SS.mmm text the data file holds.
double TextSeconds(const std::string& text) {
    return std::stoi(text.substr(0, 2)) * 3600.0 + std::stoi(text.substr(3, 2)) * 60.0 + std::stod(text.substr(6));
}

struct Errors {
    double Mean = 0, Rms = 0, Largest = 0;   // seconds: recorded time - real gate end
    void Add(double d) {
        sum_ += d;
        squares_ += d * d;
        Largest = std::max(Largest, std::fabs(d));
        ++n_;
    }
    void Finish() {
        if (n_ == 0) return;
        Mean = sum_ / n_;
        Rms = std::sqrt(squares_ / n_);
    }

private:
    double sum_ = 0, squares_ = 0;
    int n_ = 0;
};

struct Figures {
    bool Complete = false;
    double PointsPerSecond = 0;   // over the run, from the board's gate ends
    int Slips = 0;                // as the program counted them
    int BoardSlips = 0;           // gates that ended later than one spacing after the previous one
    Errors Own;                   // each point's time as the program gives it
    Errors Written;               // the same as the file holds it, to the millisecond
    Errors CountedBack;           // end time less whole spacings, as if no gate had slipped
    int Held = 0;                 // points whose bound is wider than korvelin::WideTimeBound
    double WidestBound = 0;       // seconds
    double Outside = 0;           // seconds the real end lay outside [time - bound, time] at most
};

Figures Run(korvelin::Korvelin& k, sim::SimulatedBoard& board, platform::SystemClock& clock, int points,
            int milliseconds) {
    korvelin::board_protocol::LoadGateTimer(k.Instrument, static_cast<float>(milliseconds) / 1000.0f);
    k.Instrument.Board.IntegrationMs = milliseconds;
    k.State.FInterval = points;

    std::uint64_t before = board.GatesEnded();
    korvelin::RunFastMode(k, 1);
    double offset = ClockOffset(clock);
    Figures f;
    f.Slips = k.Fast.Slips;

    std::vector<double> ends = board.GateEnds();
    if (board.GatesEnded() - before != static_cast<std::uint64_t>(points) ||
        ends.size() < static_cast<std::size_t>(points) || k.Fast.PointTimes.size() != static_cast<std::size_t>(points)) {
        std::printf("    the board ended %llu gates for %d points\n",
                    static_cast<unsigned long long>(board.GatesEnded() - before), points);
        return f;
    }
    f.Complete = true;
    ends.erase(ends.begin(), ends.end() - points);
    const double spacing = milliseconds / 1000.0 + 0.001;
    for (int r = 1; r <= points; ++r) {
        const std::size_t i = static_cast<std::size_t>(r - 1);
        double real = ends[i] + offset;
        double own = k.Fast.PointTimes[i];
        f.Own.Add(own - real);
        f.Written.Add(TextSeconds(korvelin::SecondsText(own)) - real);
        f.CountedBack.Add(k.Fast.EndTime - (points - r) * spacing - real);
        const double bound = k.Fast.PointBounds[i];
        if (bound > korvelin::WideTimeBound) ++f.Held;
        f.WidestBound = std::max(f.WidestBound, bound);
        f.Outside = std::max({f.Outside, real - own, own - bound - real});
        if (r > 1 && ends[i] - ends[i - 1] > spacing + 0.0005) ++f.BoardSlips;
    }
    f.Own.Finish();
    f.Written.Finish();
    f.CountedBack.Finish();
    f.PointsPerSecond = points > 1 ? (points - 1) / (ends.back() - ends.front()) : 0;
    return f;
}

// Whether this process may raise its priority and lock its memory, as
// FastMode tries to.
bool RealTimeAllowed() {
    sched_param raised{};
    raised.sched_priority = sched_get_priority_min(SCHED_FIFO);
    sched_param saved{};
    int policy = sched_getscheduler(0);
    sched_getparam(0, &saved);
    bool fifo = sched_setscheduler(0, SCHED_FIFO, &raised) == 0;
    if (fifo) sched_setscheduler(0, policy, &saved);
    return fifo;
}

bool MemoryLockAllowed() {
    bool locked = mlockall(MCL_CURRENT) == 0;
    if (locked) munlockall();
    return locked;
}

// Gives up real-time priority for good: no CAP_SYS_NICE and an rtprio
// limit of 0, as for an observer who was never granted it.
bool GiveUpRealTime() {
    rlimit none{0, 0};
    if (setrlimit(RLIMIT_RTPRIO, &none) != 0) return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    const unsigned bit = 1u << (CAP_SYS_NICE % 32);
    auto& word = data[CAP_SYS_NICE / 32];
    word.effective &= ~bit;
    word.permitted &= ~bit;
    word.inheritable &= ~bit;
    if (syscall(SYS_capset, &header, data) != 0) return false;
    return !RealTimeAllowed();
}

// Every core busy with a plain process at normal priority, as on a machine
// that also reduces last night's data.
class Load {
public:
    Load() {
        long cores = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < std::max(cores, 1L); ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                // Never outlive the bench, whatever becomes of it.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() == 1) _exit(0);
                alarm(600);
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (pid > 0) children_.push_back(pid);
        }
    }
    ~Load() {
        for (pid_t pid : children_) kill(pid, SIGKILL);
        for (pid_t pid : children_) waitpid(pid, nullptr, 0);
    }
    std::size_t Size() const { return children_.size(); }

private:
    std::vector<pid_t> children_;
};

void Print(const char* what, const Errors& e) {
    std::printf("      %-32s mean %8.3f ms, RMS %8.3f ms, largest %8.3f ms\n", what, e.Mean * 1000, e.Rms * 1000,
                e.Largest * 1000);
}

}  // namespace

int main() {
    platform::SystemClock clock;
    bench::SleepingConsole console;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_fastmode";
    std::filesystem::create_directories(dir);
    platform::Files files(dir);
    sim::SimBoardConfig config;
    config.Noise = false;
    sim::SimulatedBoard board(clock, config);
    platform::Platform io(console, clock, files, &board);
    korvelin::Korvelin k(io);   // no windows are open: the display draws nothing that is shown
    korvelin::ConnectInstrument(k);

    korvelin::board_protocol::ProgramCounters(k.Instrument);
    k.Instrument.Board.StepDelay = 50;
    for (int pass = 0; pass < 3; ++pass) korvelin::CalibrateStepDelay(k.Instrument);
    korvelin::MoveFilter(k.Instrument, 2);

    struct Case {
        int Points, Milliseconds;
    } cases[] = {{10000, 1}, {1000, 10}};
    auto measure = [&](const char* title) {
        std::printf("%s: real-time priority %s, memory locking %s\n", title,
                    RealTimeAllowed() ? "allowed" : "not allowed", MemoryLockAllowed() ? "allowed" : "not allowed");
        for (const Case& c : cases) {
            Figures f = Run(k, board, clock, c.Points, c.Milliseconds);
            if (!f.Complete) continue;
            std::printf("    %5d points of %2d ms: %7.1f points/s (ideal %.1f), slips %d (board: %d)\n", c.Points,
                        c.Milliseconds, f.PointsPerSecond, 1.0 / (c.Milliseconds / 1000.0 + 0.001), f.Slips,
                        f.BoardSlips);
            Print("each point's own time:", f.Own);
            Print("as written (to the ms, cut):", f.Written);
            Print("counted back from the end:", f.CountedBack);
            std::printf("      bounds: widest %.3f ms, %d points held up (over %.1f ms), real ends outside by at most %.3f ms\n",
                        f.WidestBound * 1000, f.Held, korvelin::WideTimeBound * 1000, f.Outside * 1000);
        }
    };

    std::printf("FastMode-A, no data file, every core busy; recorded time - real gate end\n");
    {
        Load load;
        std::printf("(%zu busy processes)\n", load.Size());
        if (RealTimeAllowed()) {
            measure("with real-time priority");
        } else {
            std::printf("with real-time priority: not allowed to this process, so not measured here\n"
                        "  (grant it as the README says: setcap cap_sys_nice+ep, or an rtprio limit)\n");
        }
        if (GiveUpRealTime()) {
            measure("without real-time priority");
        } else {
            std::printf("without real-time priority: the right to it could not be given up\n");
        }
    }
    std::filesystem::remove_all(dir);
    return 0;
}
