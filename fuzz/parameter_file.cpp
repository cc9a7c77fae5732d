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
    bool night = false;
    std::string clock;
    long hour = 0, port = 0, hardware = 0, positions = 0;
    bool autoScale = false;
    bool operator==(const Items&) const = default;
};

// Reads DPARMS.CFG as start-up does; false when the program ended on one of
// its screens.
bool Read(platform::testing::Scenario& s, korvelin::Korvelin& k, Items& items) {
    int status = s.Run([&](platform::Platform&) { korvelin::ReadParameterFile(k); });
    if (!s.failure.empty()) fuzz::Broken("reading DPARMS.CFG waited for a key");
    if (status != 0) {
        if (s.io.files.IsOpen(korvelin::AcquisitionFiles::ParameterChannel)) fuzz::Broken("left the file open");
        return false;
    }
    const korvelin::ObservingState& st = k.state;
    items = {st.NightMode, st.ClockKind, st.HourOffset, k.instrument.board.BasePort, st.HardwareType,
             st.FilterPositions, k.instrument.board.AutoScale};
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::testing::Scenario s;
    s.WriteFile("DPARMS.CFG", std::string(reinterpret_cast<const char*>(data), size));
    korvelin::Korvelin k(s.io);
    Items first;
    if (!Read(s, k, first)) return 0;
    if (korvelin::PeekBasePort(s.files) != first.port) fuzz::Broken("the early base port differs from item 4");

    if (s.Run([&](platform::Platform&) { korvelin::WriteParameterFile(k); }) != 0 ||
        !k.state.ParameterFileProblem.empty())
        fuzz::Broken("a file that was read could not be rewritten");
    std::string rewritten = s.ReadFile("DPARMS.CFG");

    korvelin::Korvelin again(s.io);
    Items second;
    if (!Read(s, again, second)) fuzz::Broken("the rewritten file is refused");
    if (!(second == first)) fuzz::Broken("the rewrite changed an item");
    s.Run([&](platform::Platform&) { korvelin::WriteParameterFile(again); });
    if (s.ReadFile("DPARMS.CFG") != rewritten) fuzz::Broken("a second rewrite changed the file");
    return 0;
}
