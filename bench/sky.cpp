// What the simulated sky costs: the light of a star at a moment worked out
// afresh (altitude, airmass, magnitude; the board keeps an airmass for a
// second), and the processor time of a FastMode-like series of 10 ms gates
// with and without the sky, on a virtual clock so that only the board's own
// work is timed.
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "astro/sky_file.h"
#include "sim/simulated_board.h"
#include "sim/sky_source.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

double ProcessorSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

constexpr std::uint16_t Base = 0x300;

// Gates of ms milliseconds back to back; processor seconds per gate.
double GateCost(std::optional<astro::SkyFile> sky, int gates, int ms) {
    platform::VirtualClock clock{2026, 1, 15, 21 * 3600.0};
    sim::SimBoardConfig config;
    config.Gain = sim::SimBoardConfig::GainSource::Lines;
    sim::SimulatedBoard board(clock, config, std::move(sky));
    auto out = [&](int offset, int value) {
        board.Out(static_cast<std::uint16_t>(Base + offset), static_cast<std::uint8_t>(value));
    };
    for (int v : {0x36, 0x72, 0xB0}) out(7, v);
    out(4, 2);
    out(4, 0);
    out(5, ms & 0xFF);
    out(5, ms >> 8);
    out(1, 3);
    board.SetWheelSteps(2 * sim::SimulatedBoard::PulsesPerPosition);
    board.PointAt("ZET CEP", false);
    double start = ProcessorSeconds();
    long total = 0;
    for (int n = 0; n < gates; ++n) {
        out(6, 0xFF);
        out(6, 0xFF);
        out(0, 4);
        out(0, 0);
        clock.Advance(ms / 1000.0 + 0.002);
        out(7, 0xE8);
        board.In(Base + 6);
        int low = board.In(Base + 6), high = board.In(Base + 6);
        total += 65536 - (low + high * 256);
    }
    double seconds = ProcessorSeconds() - start;
    std::printf("  (%ld pulses counted)\n", total);
    return seconds / gates;
}

}  // namespace

int main() {
    // The shipped sky, found beside this source.
    std::filesystem::path site = std::filesystem::path(__FILE__).parent_path().parent_path() / "site";
    platform::Files files(site);
    std::optional<astro::SkyFile> sky;
    std::string error;
    if (!astro::ReadSkyFile(files, astro::SkyFileName, sky, error) || !sky) {
        std::printf("site/SKY.CFG: %s\n", error.empty() ? "missing" : error.c_str());
        return 1;
    }

    sim::SkySource source(*sky);
    source.PointAt("ZET CEP", false);
    double jd = *astro::JulianDateUtc(2026, 1, 15, 21 * 3600.0);
    const int calls = 20000;
    double start = ProcessorSeconds();
    double sum = 0;
    // Moments 8.6 s apart: each one works the position out afresh.
    for (int n = 0; n < calls; ++n) sum += source.LightAt(3, jd + n * 1e-4).Star;
    double perCall = (ProcessorSeconds() - start) / calls;
    std::printf("light of a star at a moment: %.1f us per call (mean %.0f pulses/s)\n", perCall * 1e6, sum / calls);

    const int gates = 2000;
    double plain = GateCost(std::nullopt, gates, 10);
    double withSky = GateCost(*sky, gates, 10);
    std::printf("10 ms gate, processor time: %.1f us without the sky, %.1f us with it\n", plain * 1e6, withSky * 1e6);
    return 0;
}
