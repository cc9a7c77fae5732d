// FILTERS.CFG: the table reader gives what the item-by-item reading of the
// file format gives, and a table start-up takes can be shown: the Filter
// menu opens and closes with any names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/scratch_directory.h"
#include "korvelin/context/korvelin.h"
#include "korvelin/lines/filter_table.h"
#include "korvelin/tui/pulldown.h"
#include "platform/step.h"
#include "platform/testing/scenario.h"
#include "formats/text.h"

namespace {

// The format read literally: for each position one item, a comment item
// ("*") taken again, then the item after a name as its hot letter.
std::vector<korvelin::FilterEntry> ItemByItem(platform::Files& files) {
    std::vector<korvelin::FilterEntry> entries;
    const int channel = 9;
    if (files.Open(channel, "FILTERS.CFG", platform::FileMode::Input) != platform::FileError::None) return entries;
    while (entries.size() < 10 && !files.AtEnd(channel)) {
        std::string name;
        if (files.ReadItem(channel, name) != platform::FileError::None) break;
        if (!name.empty() && name[0] == '*') continue;
        korvelin::FilterEntry entry{name, 0, false};
        std::string hot;
        if (!files.AtEnd(channel) && files.ReadItem(channel, hot) == platform::FileError::None) {
            entry.HasHot = true;
            entry.Hot = static_cast<int>(
                std::clamp<long long>(formats::RoundEven(formats::ReadNumber(hot)), -32768, 32767));
        }
        entries.push_back(entry);
    }
    files.Close(channel);
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::testing::Scenario s;
    s.WriteFile("FILTERS.CFG", std::string(reinterpret_cast<const char*>(data), size));
    korvelin::FilterTable table = korvelin::ReadFilterTable(s.Files, korvelin::AcquisitionFiles::FiltersChannel);
    if (!table.Opened) fuzz::Broken("the table did not open");
    if (!table.Error.empty()) {
        // Every refusal names its line, and what was expected there; an
        // editor's byte-order mark is named for what it is instead.
        const bool byteOrderMark = table.Error.find("byte-order mark") != std::string::npos;
        if (table.Error.rfind("Line ", 0) != 0 || (table.Expected.empty() && !byteOrderMark))
            fuzz::Broken("a refusal without its line");
        return 0;
    }
    std::vector<korvelin::FilterEntry> literal = ItemByItem(s.Files);
    if (literal.size() != table.Entries.size()) fuzz::Broken("the reader and the format disagree on the filters");
    for (std::size_t i = 0; i < literal.size(); ++i) {
        const korvelin::FilterEntry& a = literal[i];
        const korvelin::FilterEntry& b = table.Entries[i];
        if (a.Name != b.Name || a.Hot != b.Hot || a.HasHot != b.HasHot)
            fuzz::Broken("the reader and the format disagree on a filter");
        if (b.Hot < 1 || b.Hot > static_cast<int>(b.Name.size())) fuzz::Broken("a hot letter outside its name");
    }

    // The Filter menu with these names: opened from the bar, then left.
    korvelin::Korvelin k(s.Io);
    s.Console.StuckAfter = 30;
    s.script().AltTap().Type("e").Key(platform::ExtendedKey(platform::Scan::Down)).Escape().Escape();
    int menu = -1, item = -1;
    s.Run([&](platform::Platform& io) {
        korvelin::MENUBUILD(k);
        for (int p = 1; p <= 10; ++p) korvelin::FILTERLETTERS(k, p);
        korvelin::FILTERFIND(k, table.Entries[0].Name);
        for (;;) {
            platform::Step(io, 0.05);
            if (korvelin::ALTHELD(k) || korvelin::BARCLICK(k)) break;
        }
        korvelin::MENURUN(k, menu, item);
    });
    if (!s.Failure.empty()) fuzz::Broken("the Filter menu did not close again");
    return 0;
}
