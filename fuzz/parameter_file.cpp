// DPARMS.CFG: a file start-up takes is one its own rewrite gives back as it
// was read, item for item, and rewriting that changes nothing more; the
// early look at the base port agrees with the full reading.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_directory.h"
#include "korvelin/context/korvelin.h"
#include "korvelin/control/parameter_file.h"
#include "platform/testing/scenario.h"

namespace {

struct Items {
    bool Night = false;
    std::string Clock;
    long Hour = 0, Port = 0, Hardware = 0, Positions = 0;
    bool AutoScale = false;
    bool operator==(const Items&) const = default;
};

// Reads DPARMS.CFG as start-up does; false when the program ended on one of
// its screens.
bool Read(platform::testing::Scenario& s, korvelin::Korvelin& k, Items& items) {
    int status = s.Run([&](platform::Platform&) { korvelin::ReadParameterFile(k); });
    if (!s.Failure.empty()) fuzz::Broken("reading DPARMS.CFG waited for a key");
    if (status != 0) {
        if (s.Io.Files.IsOpen(korvelin::AcquisitionFiles::ParameterChannel)) fuzz::Broken("left the file open");
        return false;
    }
    const korvelin::ObservingState& st = k.State;
    items = {st.NightMode, st.ClockKind, st.HourOffset, k.Instrument.Board.BasePort, st.HardwareType,
             st.FilterPositions, k.Instrument.Board.AutoScale};
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::testing::Scenario s;
    s.WriteFile("DPARMS.CFG", std::string(reinterpret_cast<const char*>(data), size));
    korvelin::Korvelin k(s.Io);
    Items first;
    if (!Read(s, k, first)) return 0;
    if (korvelin::PeekBasePort(s.Files) != first.Port) fuzz::Broken("the early base port differs from item 4");

    if (s.Run([&](platform::Platform&) { korvelin::WriteParameterFile(k); }) != 0 ||
        !k.State.ParameterFileProblem.empty())
        fuzz::Broken("a file that was read could not be rewritten");
    std::string rewritten = s.ReadFile("DPARMS.CFG");

    korvelin::Korvelin again(s.Io);
    Items second;
    if (!Read(s, again, second)) fuzz::Broken("the rewritten file is refused");
    if (!(second == first)) fuzz::Broken("the rewrite changed an item");
    s.Run([&](platform::Platform&) { korvelin::WriteParameterFile(again); });
    if (s.ReadFile("DPARMS.CFG") != rewritten) fuzz::Broken("a second rewrite changed the file");
    return 0;
}
