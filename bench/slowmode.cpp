// One SlowMode interval of four one-second integrations on the simulated
// board in real time, into a new data file: how long from "Run SlowMode"
// to "Interval Reading Complete." against the ideal 4 x (1 s pause + 1 s
// gate) = 8 s, and how much of one core the program used meanwhile. The
// observer's answers are typed by a script; its waits really wait, as the
// terminal's poll() does.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "korvelin/context/korvelin.h"
#include "korvelin/control/reading_engine.h"
#include "korvelin/control/startup.h"
#include "korvelin/files/data_file.h"
#include "sim/simulated_board.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/testing/scripted_console.h"

namespace {

class RealTimeScript : public platform::testing::ScriptedConsole {
public:
    void Wait(platform::Platform& io, double seconds) override {
        ScriptedConsole::Wait(io, seconds);   // the stuck test; the system clock ignores the advance
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
};


void Write(const std::filesystem::path& path, const char* text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "km-bench-slowmode-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::filesystem::path dir = pattern;
    Write(dir / "DPARMS.CFG", "Standard\r\n0\r\nUT\r\n&H300\r\n1\r\n10\r\nManual\r\n");
    Write(dir / "FILTERS.CFG", "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nHa,1\r\nHb,1\r\nNa,1\r\n");

    platform::SystemClock clock;
    RealTimeScript script;
    platform::Files files(dir);
    sim::SimBoardConfig config;
    config.Noise = false;
    sim::SimulatedBoard board(clock, config);
    platform::Platform io(script, clock, files, &board);
    korvelin::Korvelin k(io);

    script.When("What is the current Scale setting? ").Type("1\r");
    script.When("Enter output file name:  ").Type("bench\r");
    script.When("Observer name: ").Type("bench\r").When("Telescope: ").Type("sim\r");
    script.When("Conditions: ").Type("none\r").When("Use data file compression [y/N]? ").Type("\r");
    script.When("Enter Object name: ").Type("VEGA\r").When("Enter Catalog: ").Type("A\r");
    script.When("Enter new interval (1-4): ").Type("4\r");
    script.When("Enter comments for observation: ").Type("bench\r");

    double elapsed = 0, cpu = 0;
    int status = 0;
    try {
        korvelin::Initialise(k);
        korvelin::OpenDataFile(k);
        double cpu0 = bench::CpuSeconds();
        double t0 = clock.Monotonic();
        korvelin::RunReadings(k);   // as "Run SlowMode" calls it
        elapsed = clock.Monotonic() - t0;
        cpu = bench::CpuSeconds() - cpu0;
    } catch (const platform::ProgramEnd& end) {
        status = end.Status;
    } catch (const platform::testing::ScriptStuck& stuck) {
        std::fprintf(stderr, "bench_slowmode: the script got stuck:\n%s\n", stuck.what());
        status = 1;
    }
    bool complete = io.Screen.Contains("Interval Reading Complete.");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (status != 0 || !complete) {
        std::fprintf(stderr, "bench_slowmode: the interval did not complete (status %d)\n", status);
        return 1;
    }

    const double ideal = 8.0;
    double deviation = (elapsed - ideal) / ideal * 100.0;
    double share = elapsed > 0 ? cpu / elapsed * 100.0 : 0.0;
    std::printf("slowmode: interval of 4 x 1 s readings: %.3f s (ideal %.1f s, %+.2f%%; target within 2%%)\n",
                elapsed, ideal, deviation);
    std::printf("slowmode: CPU %.3f s = %.2f%% of one core (target at most 5%%)\n", cpu, share);
    return 0;
}
