/*
 * Replays the board's CLK0 pulses on demand: a port access, a new pointing or a new configuration
 * first runs the state up to now, then makes its change, so the time before it is counted under
 * the old conditions. Rising edges of OUT0 clock counter 1, whose low OUT is the gate, and while
 * that is open Photons feeds counter 2. The light is held as segments of constant rate: SetSegment
 * fixes one, and RateChanged closes it and starts the next.
 */
#include "sim/simulated_board.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sim {

namespace {
// Offsets among the eight decoded addresses; 4 to 6 are the three counters and stand as literals
// in the switches below.
constexpr int MotorGateRegister = 0, GainRegister = 1, SwitchRegister = 2, ControlRegister = 7;
constexpr int PulseLine = 0x01, DirectionLine = 0x02, GateLine = 0x04;
}  // namespace

SimulatedBoard::SimulatedBoard(platform::Clock& clock, const SimBoardConfig& config, std::optional<astro::SkyFile> sky)
    : clock_(clock), config_(config), start_(clock.Monotonic()), random_(config.Seed) {
    counters_[1].SetGate(false);   // GATE1 follows bit 2 of the motor/gate register, low at power-up
    if (sky) sky_.emplace(std::move(*sky));
}

double SimulatedBoard::TickNow() const { return (clock_.Monotonic() - start_) * ClockHz; }

void SimulatedBoard::Catch() { RunTo(TickNow()); }

// 66 steps give position 3, 34 steps give 0 (between filters), and 330 steps would be position 11,
// so 0 again.
int SimulatedBoard::WheelPosition() const {
    if (wheelSteps_ % PulsesPerPosition != 0) return 0;
    int position = wheelSteps_ / PulsesPerPosition + 1;
    return position <= 10 ? position : 0;
}

int SimulatedBoard::Gain() const {
    return config_.Gain == SimBoardConfig::GainSource::Switch ? config_.ScaleSwitch : lastGain_;
}

// Works back from the present: a tick that lies 2 s behind the monotonic clock gets the current
// UTC date less 2/86400. Without a readable date there is no result, and SetSegment falls back on
// the configured rates.
std::optional<double> SimulatedBoard::JdAt(double tick) {
    platform::WallTime ut = clock_.UniversalTime();
    int year = 0, month = 0, day = 0;
    if (!astro::ParseClockDate(ut.Date, year, month, day)) return std::nullopt;
    std::optional<double> now = astro::JulianDateUtc(year, month, day, ut.Seconds);
    if (!now) return std::nullopt;
    return *now + (start_ + tick / ClockHz - clock_.Monotonic()) / 86400.0;
}

// Gain multiplies star and sky but not the dark pulses. The gate's twinkling factor is applied
// again here, so a change in mid-gate keeps it. Equal hide ticks mean no occultation.
void SimulatedBoard::SetSegment(double tick) {
    int position = WheelPosition();
    segmentStar_ = 0;
    segmentAirmass_ = 0;
    hideFrom_ = hideTo_ = 0;
    SkyLight light;
    std::optional<double> jd;
    if (sky_ && position > 0 && (jd = JdAt(tick))) light = sky_->LightAt(position, *jd);
    if (!light.Known) {
        double star = position > 0 ? config_.Rate[position] : 0.0;   // between filters the light is blocked
        segmentRate_ = star * Gain() + config_.Dark;
        return;
    }
    segmentStar_ = light.Star * scintillation_ * Gain();
    segmentAirmass_ = light.Airmass;
    segmentRate_ = light.Sky * Gain() + segmentStar_ + config_.Dark;
    if (light.HiddenTo > light.HiddenFrom) {
        hideFrom_ = tick + (light.HiddenFrom - *jd) * 86400.0 * ClockHz;
        hideTo_ = tick + (light.HiddenTo - *jd) * 86400.0 * ClockHz;
    }
}

// Takes the star's part off for the overlap with the occultation. At 1000 pulses/s, 800 of them
// the star's, 2000 ticks with 500 hidden give 1000 - 200 = 800.
double SimulatedBoard::Expected(double from, double to) const {
    double pulses = segmentRate_ * (to - from) / ClockHz;
    double hidden = std::min(to, hideTo_) - std::max(from, hideFrom_);
    if (hidden > 0) pulses -= segmentStar_ * hidden / ClockHz;
    return pulses;
}

void SimulatedBoard::PointAt(std::string_view object, bool sky) {
    if (!sky_) return;
    double tick = TickNow();
    RunTo(tick);
    sky_->PointAt(object, sky);
    RateChanged(tick);
}

void SimulatedBoard::PointAtPlace(double raHours, double decDegrees, bool moving) {
    if (!sky_) return;
    double tick = TickNow();
    RunTo(tick);
    sky_->PointAtPlace({raHours, decDegrees}, moving, config_.Diaphragm);
    RateChanged(tick);
}

// The random generator goes on with its sequence; the seed is used only at construction.
void SimulatedBoard::SetConfig(const SimBoardConfig& config) {
    double tick = TickNow();
    RunTo(tick);
    config_ = config;
    RateChanged(tick);
}

// Delivers what is due since lastPhotonTick_, so calling it twice for one tick adds nothing. With
// noise, each stretch is a separate Poisson draw; independent draws add up to a Poisson count with
// the summed mean, however the gate is cut up.
void SimulatedBoard::Photons(double tick) {
    if (!gateOpen_ || tick <= lastPhotonTick_) return;
    std::uint64_t pulses = 0;
    if (config_.Noise) {
        double mean = Expected(lastPhotonTick_, tick);
        if (mean > 0) pulses = std::poisson_distribution<std::uint64_t>(mean)(random_);
    } else {
        // Exactly the expected number so far, rounded; at the end of a gate
        // of t ms that is rate x t / 1000.
        double expected = committed_ + Expected(segmentStart_, tick);
        auto due = static_cast<std::uint64_t>(std::nearbyint(expected));   // halves to even
        // Rounding the running total, not each stretch, keeps errors from piling up: 1250.5
        // expected with 1000 delivered makes 250 due. If noise was switched off in mid-gate, more
        // may have been delivered than is due, and the unsigned difference would wrap.
        pulses = due > delivered_ ? due - delivered_ : 0;
    }
    lastPhotonTick_ = tick;
    delivered_ += pulses;
    counters_[2].Clocks(pulses);
}

// Photons and committed_ must be settled before SetSegment overwrites the old rate. With the gate
// closed nothing is needed, since OpenGate sets a fresh segment.
void SimulatedBoard::RateChanged(double tick) {
    if (!gateOpen_) return;
    Photons(tick);
    committed_ += Expected(segmentStart_, tick);
    segmentStart_ = tick;
    SetSegment(tick);
}

void SimulatedBoard::OpenGate(double tick) {
    gateOpen_ = true;
    committed_ = 0;
    delivered_ = 0;
    segmentStart_ = tick;
    lastPhotonTick_ = tick;
    // Reset before SetSegment, so that the star's light comes out unscaled for the scatter
    // estimate.
    scintillation_ = 1;
    SetSegment(tick);
    if (sky_ && config_.Noise && segmentStar_ > 0) {
        // The air's twinkling changes the star's light from one integration
        // to the next; within one gate it is a single factor.
        int ms = counters_[1].Count() == 0 ? 65536 : counters_[1].Count();
        double sigma = sky_->ScintillationSigma(segmentAirmass_, ms / 1000.0);
        if (sigma > 0) {
            // A large negative deviate would make the light negative, hence the floor at 0. The
            // total rate is corrected by the star's change alone: a star of 1000 with factor 1.1
            // adds 100.
            scintillation_ = std::max(0.0, 1 + sigma * std::normal_distribution<double>()(random_));
            segmentRate_ += segmentStar_ * (scintillation_ - 1);
            segmentStar_ *= scintillation_;
        }
    }
}

void SimulatedBoard::CloseGate(double tick) {
    // Has to come before gateOpen_ is cleared, because Photons delivers nothing to a closed gate.
    Photons(tick);
    gateOpen_ = false;
    ++gatesEnded_;
    gateEnds_.push_back(start_ + tick / ClockHz);
    if (gateEnds_.size() > KeptGateEnds) gateEnds_.pop_front();
}

void SimulatedBoard::ClockPulse() {
    ++ticks_;
    bool out0 = counters_[0].Out();
    counters_[0].Clock();
    if (out0 || !counters_[0].Out()) return;
    // A rising edge of OUT0 is counter 1's clock.
    double tick = static_cast<double>(ticks_);
    // The pulses up to this edge are delivered before counter 1 can end the gate on it.
    Photons(tick);
    bool out1 = counters_[1].Out();
    counters_[1].Clock();
    if (out1 && !counters_[1].Out()) {
        OpenGate(tick);
    } else if (!out1 && counters_[1].Out()) {
        CloseGate(tick);
    }
}

// Runs whole CLK0 pulses, then delivers photons up to the fraction: for tick 1000.7, 1000 pulses
// are clocked and the light runs to 1000.7.
void SimulatedBoard::RunTo(double tick) {
    std::uint64_t target = tick > 0 ? static_cast<std::uint64_t>(tick) : 0;
    while (ticks_ < target) {
        std::uint64_t left = target - ticks_;
        Counter8254& c0 = counters_[0];
        if (!gateOpen_ && counters_[1].OutSteady()) {
            // Nothing can open a gate before the program writes again: skip
            // over whole periods of counter 0, handing counter 1 one clock
            // for each.
            if (c0.OutSteady()) {
                // A steady OUT0 has no edges, so counter 1 gets no clocks.
                c0.Clocks(left);
                ticks_ = target;
                break;
            }
            if (c0.SquareWaveRunning()) {
                std::uint64_t period = c0.PeriodClocks();
                if (left > 2 * period) {
                    // Counter 0 is left alone, as whole periods bring it back to the same state.
                    // With 10 ticks left and a period of 2, 4 periods are skipped, counter 1 gets
                    // 4 clocks and the last 2 ticks are stepped singly.
                    std::uint64_t periods = (left - period) / period;
                    ticks_ += periods * period;
                    counters_[1].Clocks(periods);
                    continue;
                }
            }
        }
        ClockPulse();
    }
    Photons(tick);
}

std::uint8_t SimulatedBoard::In(std::uint16_t port) {
    // An absent board drives nothing, so reads give all ones.
    if (!config_.Present) return 0xFF;
    Catch();
    switch (port & 7) {
        case SwitchRegister:
            // Line D0 is high while the SCALE switch is not at 100.
            return config_.ScaleSwitch != 100 ? 0x01 : 0x00;
        case 4:
        case 5:
        case 6:
            return counters_[(port & 7) - 4].Read();
        default:
            return 0xFF;   // write-only registers do not drive the bus
    }
}

void SimulatedBoard::Out(std::uint16_t port, std::uint8_t value) {
    if (!config_.Present) return;
    double tick = TickNow();
    RunTo(tick);
    switch (port & 7) {
        case MotorGateRegister: {
            std::uint8_t before = motorGate_;
            motorGate_ = value;
            // Only a change from low to high steps the wheel: 0x00 then 0x01 moves it one step on,
            // 0x00 then 0x03 one step back, and holding the line high does nothing more.
            if (!(before & PulseLine) && (value & PulseLine)) {
                // The stepper moves on the rising edge of the pulse line.
                if (value & DirectionLine) {
                    if (wheelSteps_ > 0) --wheelSteps_;   // the stop at position 1
                } else {
                    ++wheelSteps_;
                }
                RateChanged(tick);
            }
            counters_[1].SetGate(value & GateLine);
            break;
        }
        case GainRegister:
            // Codes other than these three leave lastGain_ as it was.
            gainLines_ = value & 7;
            switch (gainLines_) {
                case 3: lastGain_ = 1; break;
                case 6: lastGain_ = 10; break;
                case 2: lastGain_ = 100; break;
                default: break;
            }
            RateChanged(tick);
            break;
        case 4:
        case 5:
        case 6:
            counters_[(port & 7) - 4].Write(value);
            break;
        case ControlRegister: {
            int select = value >> 6;
            // The 8254's read-back command: bits 1 to 3 select counters 0 to 2, and bits 5 and 4
            // latch count and status when they are 0. So 0xD4 latches only the count of counter 1.
            if (select == 3) {
                for (int n = 0; n < 3; ++n) {
                    if (!(value & (2 << n))) continue;
                    if (!(value & 0x20)) counters_[n].LatchCount();
                    if (!(value & 0x10)) counters_[n].LatchStatus();
                }
            } else {
                counters_[select].WriteControl(value);
            }
            break;
        }
        default:
            break;
    }
    // A control word can move OUT1 by itself.
    bool low = !counters_[1].Out();
    // Such a change comes from no clock edge, so ClockPulse does not see it; the gate is brought
    // into line with OUT1 here, at the tick of the access.
    if (low && !gateOpen_) OpenGate(tick);
    if (!low && gateOpen_) CloseGate(tick);
}

}  // namespace sim
