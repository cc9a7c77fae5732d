/*
 * Turns the text of FILTERS.CFG into a list of names with hot-letter positions, and puts the first
 * fault into words. Each line is split into items, and the items feed a two-state reader: one
 * state waits for a name, the other for the position that belongs to the name just stored. The
 * state carries over line ends, so a name and its position may stand on different lines. A fault
 * in an item does not stop the reading, so the entries are gathered even from a faulty table.
 */
#include "korvelin/lines/filter_table.h"

#include <algorithm>

#include "formats/text.h"
#include "platform/file_problem.h"

namespace korvelin {

namespace {

constexpr const char* Expected = "expected: the name, a comma and a position within the name, as in U,1.";
constexpr const char* ExpectedTen = "expected: ten filters, each a name, a comma and a position within it (U,1).";
constexpr std::size_t ShownName = 16;   // of a name quoted in a refusal, so the line fits the screen

std::string Where(int line) { return "Line " + std::to_string(line) + ": "; }

// A line's items: split at the commas, each without its leading blanks.
std::vector<std::string> Items(const std::string& line) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = line.find(',', start);
        // A line without commas gives one item, and a comma at the line's end gives an empty last
        // one: "U,1," yields "U", "1" and "".
        std::string item = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        item.erase(0, item.find_first_not_of(" \t") == std::string::npos ? item.size()
                                                                          : item.find_first_not_of(" \t"));
        items.push_back(item);
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

}  // namespace

FilterTable ReadFilterTable(platform::Files& files, int channel) {
    FilterTable table;
    if (files.IsOpen(channel)) files.Close(channel);
    platform::FileError code = files.Open(channel, "FILTERS.CFG", platform::FileMode::Input);
    if (code != platform::FileError::None) {
        // A missing file leaves both Opened false and Unreadable empty, which is how a caller
        // tells it from one that is there but would not open.
        if (files.KindOf("FILTERS.CFG") != platform::EntryKind::Missing)
            table.Unreadable = platform::UnreadableText(files, "FILTERS.CFG", code);
        return table;
    }
    table.Opened = true;

    int lineNumber = 0, nameLine = 0;
    bool wantHot = false;
    // Only the first refusal is kept. Later code may therefore call this freely, as the checks
    // after the loop do even when a read failure has already been recorded.
    auto refuse = [&](int line, const std::string& why, const char* expected = Expected) {
        if (!table.Error.empty()) return;
        table.Error = Where(line) + why;
        table.Expected = expected;
    };
    // The tenth name brings the count to ten before its position has been read; wantHot keeps the
    // loop going when that position stands on the next line.
    while (static_cast<int>(table.Entries.size()) < FilterTablePositions || wantHot) {
        if (files.AtEnd(channel)) break;
        std::string line;
        if (files.ReadLine(channel, line) != platform::FileError::None) {
            refuse(lineNumber + 1, "the file could not be read.");
            break;
        }
        ++lineNumber;
        if (lineNumber == 1 && platform::StartsWithByteOrderMark(line)) {
            refuse(1, std::string(platform::ByteOrderMarkText), "");
            break;
        }
        for (const std::string& item : Items(line)) {
            if (wantHot) {
                FilterEntry& entry = table.Entries.back();
                entry.HasHot = true;
                double value = formats::ReadNumber(item);
                // The clamp comes before the narrowing to int, so a huge number in the file stays
                // out of range instead of wrapping into a valid position.
                entry.Hot = static_cast<int>(std::clamp<long long>(formats::RoundEven(value), -32768, 32767));
                wantHot = false;
                // Positions count from 1: "U,1" passes, while "U,0" and "U,2" are refused. The
                // fault is reported at the name's line, which may be an earlier one than the
                // position's.
                if (entry.Hot < 1 || entry.Hot > static_cast<int>(entry.Name.size()))
                    refuse(nameLine, "filter " + std::to_string(table.Entries.size()) + ", \"" +
                                         entry.Name.substr(0, ShownName) + "\", lacks the position of its hot letter,");
                continue;
            }
            // Whatever follows the tenth filter's position on the same line is ignored, and the
            // loop then ends without reading further lines.
            if (static_cast<int>(table.Entries.size()) == FilterTablePositions) break;
            if (!item.empty() && item[0] == '*') continue;
            table.Entries.push_back({item, 0, false});
            nameLine = lineNumber;
            wantHot = true;
            if (item.empty()) refuse(lineNumber, "filter " + std::to_string(table.Entries.size()) + " has no name,");
        }
    }
    files.Close(channel);
    if (wantHot) {
        refuse(lineNumber + 1, "the file ends before the hot-letter position of filter " +
                                   std::to_string(table.Entries.size()) + ",");
    } else if (static_cast<int>(table.Entries.size()) < FilterTablePositions) {
        refuse(lineNumber + 1, "the file ends after " + std::to_string(table.Entries.size()) + " of the ten filters,",
               ExpectedTen);
    }
    return table;
}

}  // namespace korvelin
