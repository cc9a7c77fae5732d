// The gate in real time on the simulated board: how soon after a gate's end
// the count is read (FastMode's 10 ms gates through ReadOnce), and what a
// one-second reading costs in processor time (TakeIntegration).
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/bench_support.h"
#include "korvelin/context/korvelin.h"
#include "korvelin/control/instrument_link.h"
#include "korvelin/instrument/board.h"
#include "korvelin/instrument/board_protocol.h"
#include "sim/simulated_board.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

// Stamps the moment the count's high byte is read: the end of a gate's reading.
class StampingBus : public platform::PortBus {
public:
    StampingBus(platform::PortBus& inner, platform::Clock& clock) : inner_(inner), clock_(clock) {}
    std::uint8_t In(std::uint16_t port) override {
        std::uint8_t value = inner_.In(port);
        // The stamp is taken after the inner read returns, so it includes the time of that read.
        // Only the low three bits of the port count, whatever the board's base address, and each
        // later read at offset 6 overwrites the stamp.
        if ((port & 7) == 6) LastCountRead = clock_.Monotonic();
        return value;
    }
    void Out(std::uint16_t port, std::uint8_t value) override {
        // Stamped before the write goes through, so the span from trigger to read includes the
        // write itself. Other values written to offset 0 leave the stamp alone.
        if ((port & 7) == 0 && value == 4) LastTrigger = clock_.Monotonic();
        inner_.Out(port, value);
    }
    // Both stamps are in seconds on the monotonic clock, and stay 0 until the first matching
    // access.
    double LastCountRead = 0;
    double LastTrigger = 0;

private:
    // Held by reference and not owned: the wrapped bus and the clock must outlive this object,
    // which is why main declares them first.
    platform::PortBus& inner_;
    platform::Clock& clock_;
};


}  // namespace

int main() {
    using namespace korvelin;
    platform::SystemClock clock;
    bench::SleepingConsole console;
    platform::Files files(std::filesystem::temp_directory_path());
    sim::SimBoardConfig config;
    config.Noise = false;
    config.Gain = sim::SimBoardConfig::GainSource::Lines;
    sim::SimulatedBoard board(clock, config);
    StampingBus bus(board, clock);
    platform::Platform io(console, clock, files, &bus);
    Korvelin k(io);   // no windows are open: the notifications draw nothing
    ConnectInstrument(k);

    board_protocol::ProgramCounters(k.Instrument);
    k.Instrument.Board.StepDelay = 50;
    double t0 = clock.Monotonic();
    for (int pass = 0; pass < 3; ++pass) CalibrateStepDelay(k.Instrument);
    std::printf("calibration: StepDelay %lld after three passes (%.2f s); a two-position move now takes %.3f s\n",
                static_cast<long long>(k.Instrument.Board.StepDelay), clock.Monotonic() - t0,
                [&] {
                    double start = clock.Monotonic();
                    StepFilter(k.Instrument, 0, 2);
                    return clock.Monotonic() - start;
                }());

    // FastMode's gates.
    board_protocol::LoadGateTimer(k.Instrument, 0.010f);
    // The gate length is given twice, in seconds to the timer and in milliseconds here. Change the
    // two together, as for the one-second readings below.
    k.Instrument.Board.IntegrationMs = 10;
    const int gates = 200;
    std::vector<double> late;
    std::vector<double> lengths;
    double result = 0;
    for (int n = 0; n < gates; ++n) {
        ReadOnce(k.Instrument, result);
        // Board and bus were built on the same clock, so their times can be subtracted. A gate
        // ending at 5.0100 s whose count is read at 5.0102 s adds 0.0002, printed as 0.200 ms.
        late.push_back(bus.LastCountRead - board.LastGateEnd());
        // This span holds the whole gate as well as the lateness, so it should come out a little
        // above 10 ms.
        lengths.push_back(bus.LastCountRead - bus.LastTrigger);
    }
    double mean = 0, meanLength = 0;
    for (double d : late) mean += d;
    for (double d : lengths) meanLength += d;
    // Each turn of the loop pushed one value to both vectors, so the gate count is the right
    // divisor for both means.
    mean /= gates;
    meanLength /= gates;
    std::printf("%d gates of 10 ms through ReadOnce: count read %.3f ms after the gate's end on average, "
                "%.3f ms at worst (target 0.2 ms on average); trigger to read %.3f ms on average\n",
                gates, mean * 1000, *std::max_element(late.begin(), late.end()) * 1000, meanLength * 1000);

    // Readings of one second.
    board_protocol::LoadGateTimer(k.Instrument, 1.0f);
    k.Instrument.Board.IntegrationMs = 1000;
    const int readings = 5;
    double wall0 = clock.Monotonic();
    double cpu0 = bench::CpuSeconds();
    // Five readings of 1 s pause and 1 s gate take about 10 s of wall time, so the 5% target
    // allows about 0.5 s of processor time.
    for (int n = 0; n < readings; ++n) TakeIntegration(k.Instrument);
    double wall = clock.Monotonic() - wall0;
    double cpu = bench::CpuSeconds() - cpu0;
    std::printf("%d readings of 1 s through TakeIntegration (1 s pause + 1 s gate each): %.2f s, "
                "processor %.3f s = %.2f%% of one core (target at most 5%%); %lld reported\n",
                readings, wall, cpu, 100.0 * cpu / wall, k.State.ReportCount);
    // The targets are only printed: missing one does not change the exit status.
    return 0;
}
