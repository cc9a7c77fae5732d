// The time to draw pictures of many points: FastMode runs of 10,000 and
// 1,000,000 points (an occultation in the middle, with photon noise) and a
// SlowMode night of 1,000,000 readings, each into a 1000 x 600 PNG.
// Target: under half a second for a million points. Best of three.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "reduce/fastmode_plot.h"
#include "reduce/night_plot.h"

namespace {

using namespace reduce;

// Ms, Counts and Lines grow together, one entry a point, so index i means the same point in all
// three. The fixed seed makes repeated runs draw the same counts.
FastRun SyntheticRun(std::size_t points) {
    FastRun run;
    run.File = "BENCH.RAW";
    run.Number = 1;
    run.FirstLine = 6;
    run.Date = {2026, 3, 5};
    run.Integration = 0.001;
    std::mt19937 random(1);
    std::poisson_distribution<int> high(5000), low(500);
    for (std::size_t i = 0; i < points; ++i) {
        // Points lie 2 ms apart from 3 h into the day, in 64-bit milliseconds: a million of them
        // end at 12,799,998.
        run.Ms.push_back(3 * 3'600'000LL + static_cast<std::int64_t>(i) * 2);
        // The middle fifth is dimmed, both bounds excluded: with 10,000 points, those from 4001 to
        // 5999.
        bool hidden = i > points * 2 / 5 && i < points * 3 / 5;
        run.Counts.push_back({Count::Kind::Value, hidden ? low(random) : high(random)});
        run.Lines.push_back(static_cast<long>(i) + 6);
    }
    return run;
}

// Gives the least of three wall times in seconds, or -1 as soon as one draw fails, so callers must
// test for a negative result before using it.
template <class Draw>
double BestOfThree(Draw draw) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (!draw()) return -1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main() {
    // The process id in the name keeps runs going on at the same time out of each other's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("km-bench-plot-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string png = (dir / "plot.png").string(), error;
    PictureStyle style{1000, 600, false};
    int status = 0;

    for (std::size_t points : {std::size_t{10'000}, std::size_t{1'000'000}}) {
        FastRun run = SyntheticRun(points);
        double seconds = BestOfThree([&] {
            // Level and events are worked out anew inside the timed call, so their cost is part of
            // the figure.
            std::optional<RunLevel> level = LevelOf(run.Counts);
            std::vector<FastEvent> events = FindEvents(run.Counts, *level);
            return DrawFastRun(run, level, events, style, png, error);
        });
        // A failed size sets the exit status but does not stop the other measurements.
        if (seconds < 0) {
            std::printf("FastMode run of %zu points: %s\n", points, error.c_str());
            status = 1;
            continue;
        }
        std::printf("FastMode run of %zu points (level, events and PNG): %.3f s%s\n", points, seconds,
                    points >= 1'000'000 ? " (target: under 0.5 s)" : "");
    }

    NightCollector night;
    night.Objects = {"ZET CEP", "DEL CEP", "EPS CEP", "SKY"};
    night.ObjectIsSky = {false, false, false, true};
    night.Filters = {"B", "V"};
    night.Files = {"BENCH.RAW"};
    std::mt19937 random(2);
    std::normal_distribution<double> scatter(0, 10);
    const double rates[] = {5000, 3900, 2200, 30};
    for (std::uint32_t i = 0; i < 1'000'000; ++i) {
        // Three readings in a row go to each object, and the filter changes after all four have
        // had theirs: i = 14 gives object 0 again, now with filter 1.
        std::uint32_t object = i / 3 % 4;
        // Readings are 11 s / 50 = 0.22 s apart, written in days, so the million span about 2.5
        // days.
        night.Points.push_back({2461056.3 + i * 11.0 / 86400 / 50, rates[object] + scatter(random), object,
                                static_cast<std::uint16_t>(i / 12 % 2)});
    }
    double seconds = BestOfThree([&] { return DrawNight(night, false, style, png, error); });
    if (seconds < 0) {
        std::printf("SlowMode night: %s\n", error.c_str());
        status = 1;
    } else {
        std::printf("SlowMode night of 1000000 readings (net rates and PNG): %.3f s\n", seconds);
    }
    // Comes after the last drawing, once nothing more needs the picture libraries.
    ReleasePictureLibraries();
    std::filesystem::remove_all(dir);
    return status;
}
