// SIMBOARD.CFG: whatever the reader accepts, the simulated board must be
// able to run with: one gate through every filter position.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/board_gates.h"
#include "fuzz/scratch_directory.h"
#include "sim/simboard_config.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The directory is made on the first input and kept for the later ones; Write truncates the
    // file, so nothing of a longer earlier input is left behind.
    static fuzz::ScratchDirectory dir;
    dir.Write("SIMBOARD.CFG", data, size);
    platform::Files files(dir.Path());
    sim::SimBoardConfig config;
    std::string error;
    bool ok = sim::ReadSimBoardConfig(files, config, error);
    // Success must come with an empty text and failure with a filled one: ok true beside a text
    // gives true != false and stops here.
    if (ok != error.empty()) fuzz::Broken("the result and the error text disagree");
    if (!ok) {
        if (error.rfind("SIMBOARD.CFG", 0) != 0) fuzz::Broken("an error that does not name the file");
        return 0;
    }
    if (config.ScaleSwitch != 1 && config.ScaleSwitch != 10 && config.ScaleSwitch != 100)
        fuzz::Broken("a scale switch position the photometer does not have");
    for (double rate : config.Rate)
        if (!std::isfinite(rate) || rate < 0) fuzz::Broken("a rate that is no rate");
    // Ten gates must end when config.Present is set, and none when it is not.
    fuzz::RunGates(config);
    return 0;
}
