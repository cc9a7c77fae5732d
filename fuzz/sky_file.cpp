// SKY.CFG: whatever the reader accepts, the simulated sky can shine with:
// every star, pointed at, gives a light through every filter position that
// is a number of pulses, at any moment of the night, and the board counts it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/board_gates.h"
#include "fuzz/scratch_directory.h"
#include "astro/sky_file.h"
#include "sim/sky_source.h"

namespace {

void CheckLight(const sim::SkyLight& light) {
    if (!std::isfinite(light.Sky) || !std::isfinite(light.Star) || light.Sky < 0 || light.Star < 0)
        fuzz::Broken("a light that is no number of pulses");
    if (!std::isfinite(light.Airmass) || light.Airmass < 0) fuzz::Broken("an airmass that is none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    astro::SkyFile sky;
    std::string error;
    if (!astro::ParseSkyFile(text, "SKY.CFG", sky, error)) {
        if (error.rfind("SKY.CFG", 0) != 0) fuzz::Broken("an error that does not name the file");
        return 0;
    }
    sim::SkySource source(sky);
    // A night of 15 January 2026 and one a century away.
    const double nights[] = {2461056.3, 2461056.6, 2497580.5};
    for (std::size_t i = 0; i <= sky.Stars.size() && i < 8; ++i) {
        bool onSky = i == sky.Stars.size();
        source.PointAt(onSky ? "SKY" : sky.Stars[i].Name, onSky);
        for (double jd : nights)
            for (int position = 1; position <= 10; ++position) CheckLight(source.LightAt(position, jd));
        double sigma = source.ScintillationSigma(1.5, 1.0);
        if (!std::isfinite(sigma) || sigma < 0) fuzz::Broken("a scintillation that is no scatter");
        // And the board counts that light, twinkling included.
        fuzz::RunGates(sim::SimBoardConfig{}, sky, onSky ? "SKY" : sky.Stars[i].Name, onSky);
    }
    return 0;
}
