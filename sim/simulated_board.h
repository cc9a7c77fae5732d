// The interface board in software: an 8254 wired as the board wires it, the
// filter wheel, the gain and switch lines and a photometer's pulses. It keeps
// no time of its own: on each port access it brings its state up to the
// monotonic clock's "now", so on a virtual clock it is instant and, with a
// fixed seed, gives the same counts every run.
//
// The board decodes only the low three address bits (port & 7), as a board
// jumpered to any 8-aligned base would answer there: whatever base port
// DPARMS.CFG names, the program finds the simulated board at it.
//
// With a sky (SKY.CFG) the photometer sees what the telescope points at: a
// star of the list through a filter position that has a band gives its
// light after extinction at the airmass of the moment, plus the sky; the
// sky beside it gives the sky alone. Everything else keeps the rates of the
// positions.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "astro/sky_file.h"
#include "sim/counter8254.h"
#include "sim/simboard_config.h"
#include "sim/sky_source.h"
#include "platform/clock.h"
#include "platform/ports.h"

namespace sim {

class SimulatedBoard : public platform::PortBus {
public:
    static constexpr double ClockHz = 2000.0;      // into CLK0
    static constexpr int PulsesPerPosition = 33;

    SimulatedBoard(platform::Clock& clock, const SimBoardConfig& config = {},
                   std::optional<astro::SkyFile> sky = std::nullopt);

    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;
    void PointAt(std::string_view object, bool sky) override;
    void PointAtPlace(double raHours, double decDegrees, bool moving) override;

    // --- for tests and benchmarks ---
    // Monotonic times at which gates ended (OUT1 rose), oldest first; the
    // most recent ones are kept.
    std::vector<double> GateEnds() const { return {gateEnds_.begin(), gateEnds_.end()}; }
    double LastGateEnd() const { return gateEnds_.empty() ? -1.0 : gateEnds_.back(); }
    std::uint64_t GatesEnded() const { return gatesEnded_; }
    // Stepper pulses from position 1; the wheel stands at a filter only on a
    // multiple of 33.
    int WheelSteps() const { return wheelSteps_; }
    void SetWheelSteps(int steps) { wheelSteps_ = steps < 0 ? 0 : steps; }
    int WheelPosition() const;   // 1-10, 0 between positions or beyond 10
    int Gain() const;            // 1, 10 or 100 as the photometer amplifies now
    std::uint8_t GainLines() const { return gainLines_; }
    const SimBoardConfig& Config() const { return config_; }
    void SetConfig(const SimBoardConfig& config);   // keeps the counters and the wheel
    // Brings the state up to now (the port accesses do it themselves).
    void Catch();

private:
    static constexpr std::size_t KeptGateEnds = 100000;

    void RunTo(double tick);      // tick: CLK0 pulses since the start, fractional
    void ClockPulse();            // one CLK0 pulse
    void Photons(double tick);    // deliver the pulses of an open gate up to tick
    void RateChanged(double tick);
    void OpenGate(double tick);
    void CloseGate(double tick);
    void SetSegment(double tick);                  // the rates from tick on
    double Expected(double from, double to) const;  // pulses of the segment between two ticks
    std::optional<double> JdAt(double tick);        // UTC
    double TickNow() const;

    platform::Clock& clock_;
    SimBoardConfig config_;
    double start_;                 // monotonic time of tick 0
    std::uint64_t ticks_ = 0;      // CLK0 pulses done
    Counter8254 counters_[3];
    std::uint8_t motorGate_ = 0;
    std::uint8_t gainLines_ = 0;
    int lastGain_ = 1;             // the photometer keeps its range on codes it does not know
    int wheelSteps_ = 0;

    // The gate in progress (OUT1 low) and its pulses.
    bool gateOpen_ = false;
    double segmentStart_ = 0;      // tick at which the rate last changed
    double segmentRate_ = 0;       // pulses per second since then
    double segmentStar_ = 0;       // the star's part of it, gone while it is hidden
    double segmentAirmass_ = 0;    // of that star
    double hideFrom_ = 0, hideTo_ = 0;   // ticks of an occultation
    double scintillation_ = 1;     // this gate's factor on the star's light
    double committed_ = 0;         // expected pulses before segmentStart_
    double lastPhotonTick_ = 0;
    std::uint64_t delivered_ = 0;
    std::mt19937_64 random_;
    std::optional<SkySource> sky_;

    std::deque<double> gateEnds_;
    std::uint64_t gatesEnded_ = 0;
};

}  // namespace sim
