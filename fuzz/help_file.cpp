// KORVELIN.HLP: whatever the help file holds, the viewer pages through it
// with the observer's keys and leaves on Q, or says what is wrong and goes
// back to work; it never hangs and never ends the program.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_directory.h"
#include "korvelin/context/korvelin.h"
#include "korvelin/control/help_viewer.h"
#include "platform/testing/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::testing::Scenario s;
    s.WriteFile("KORVELIN.HLP", std::string(reinterpret_cast<const char*>(data), size));
    s.WriteFile("FILTERS.CFG", fuzz::SiteFilters);
    s.Console.StuckAfter = 30;
    // Forward past the end, back past the start, topics chosen and refused.
    s.script().Type("FFFFBBBBBxT1FFT9T0TxBT2BFq");
    korvelin::Korvelin k(s.Io);
    int status = s.Run([&](platform::Platform&) { korvelin::HELPVIEW(k); });
    if (!s.Failure.empty()) fuzz::Broken("the viewer did not leave on Q");
    if (status != 0) fuzz::Broken("the help ended the program");
    return 0;
}
