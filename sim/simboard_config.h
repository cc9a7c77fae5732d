// The simulated board's settings: built-in defaults, overridden by the
// optional SIMBOARD.CFG of the observing directory ("*" comment lines and
// NAME = value lines, names in either case).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace sim {

struct SimBoardConfig {
    enum class GainSource { Lines, Switch };

    bool Noise = true;             // Poisson pulses; off: exactly rate x time, rounded
    std::uint64_t Seed = 1;
    // Pulses per second through each filter position (1-10) at scale 1: a
    // bright star through U, B, V, R, I and a clear filter, a dark slide,
    // then modest filters.
    std::array<double, 11> Rate{0, 2500, 9000, 12000, 10000, 6000, 30000, 0, 800, 400, 200};
    double Dark = 20;              // pulses per second at every position and scale
    GainSource Gain = GainSource::Switch;
    int ScaleSwitch = 1;           // 1, 10 or 100: where the photometer's SCALE switch stands
    bool Present = true;           // false: no board at the base port
    // The radius of the photometer's diaphragm on the sky, in arcseconds:
    // where a mount is followed, a star this close to where it points is
    // in the diaphragm, with the sky around it.
    double Diaphragm = 30;
};

constexpr std::string_view SimBoardFileName = "SIMBOARD.CFG";

// Ten million pulses a second at scale 1 is beyond what a photon-counting
// photometer resolves: no rate of the file and no light of the sky goes
// higher, or the counts of a long gate would overflow.
constexpr double MostPulsesPerSecond = 1e7;

// Applies one line of the file; false with what was expected when it is bad.
bool ApplySimBoardLine(std::string_view line, SimBoardConfig& config, std::string& expected);

// Reads SIMBOARD.CFG when there is one. False with a one-line error naming
// the file, the line and what was expected.
bool ReadSimBoardConfig(platform::Files& files, SimBoardConfig& config, std::string& error);

}  // namespace sim
