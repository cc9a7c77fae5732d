// OLists: however an observer's editor left the file, the reader goes
// through it entry by entry to its end, and every entry is one the run can
// use: a 10-character object, one catalog letter, at most one filter letter.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_directory.h"
#include "korvelin/context/korvelin.h"
#include "korvelin/files/olist_file.h"
#include "korvelin/tui/display.h"
#include "korvelin/tui/pulldown.h"
#include "platform/testing/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::testing::Scenario s;
    s.WriteFile("NIGHT.OLS", std::string(reinterpret_cast<const char*>(data), size));
    s.WriteFile("FILTERS.CFG", fuzz::SiteFilters);
    s.Console.StuckAfter = 30;
    s.script().When("Enter OList name:").Type("night\r");
    korvelin::Korvelin k(s.Io);
    std::size_t entries = 0;
    int status = s.Run([&](platform::Platform&) {
        korvelin::MENUBUILD(k);
        int background = 1, foreground = 7;
        k.State.MessageWindow = korvelin::WOPEN(k, 1, 12, 80, 25, background, foreground, "");
        korvelin::OpenOList(k);
        if (!k.Files.OListOpen) fuzz::Broken("the list did not open");
        while (!korvelin::AtEndOfOList(k)) {
            // Every entry takes at least its thirteen characters, or ends the list.
            if (++entries > size / 13 + 2) fuzz::Broken("the reader does not come to the end of the list");
            korvelin::OListEntry e = korvelin::ReadOListEntry(k);
            if (e.Ended) break;
            if (e.Object.size() != 10 || e.Catalog.size() != 1 || e.Filter.size() > 1)
                fuzz::Broken("an entry of the wrong shape");
            int position = korvelin::FILTERFIND(k, e.Filter);
            if (position < 0 || position > 6) fuzz::Broken("a filter found outside positions 1 to 6");
        }
        korvelin::CloseOList(k);
    });
    // A list that cannot be read ends on the file-error screen, never in a wait.
    if (!s.Failure.empty()) fuzz::Broken("reading the list waited for ever");
    if (status != 0 && status != 1) fuzz::Broken("an unexpected way out");
    return 0;
}
