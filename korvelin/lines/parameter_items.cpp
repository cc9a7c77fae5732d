/*
 * Reads the numbered settings of the parameter file in their fixed order and reports the first
 * thing that stops it. ParseParameters knows only a source of lines, and ParseFile supplies one
 * from a channel. That source answers false alike for the end of the file, a failed read and a
 * byte order mark, so ParseFile remembers which it was and replaces the parser's message
 * afterwards. Values read before a fault stay in the result, and the others keep their defaults.
 */
#include "korvelin/lines/parameter_items.h"

#include <cstdint>
#include <string_view>

#include "formats/text.h"
#include "platform/file_problem.h"

namespace korvelin {

namespace {

constexpr std::string_view FileName = "dparms.cfg";
constexpr int Items = ParameterItems;
constexpr int MaxLines = ParameterComments::LinesPerSection;

// Indexed by item number from 1, hence the empty first entry. The texts complete an Error that
// ends in a comma.
constexpr const char* ItemNames[Items + 1] = {
    "",
    "the display mode (Standard or NightMode)",
    "the hour offset (a number)",
    "the clock kind (UT or LT)",
    "the base I/O port (such as &H300)",
    "the hardware type (a number 1 to 4)",
    "the number of filter positions (6 or 10)",
    "the scale mode (Manual or Auto)",
};

// The unset marks: an item line that yields one does not set the item.
constexpr int NumberUnset = 42;
constexpr std::string_view ClockKindUnset = "XXXX";

std::string Where(int line) { return "Line " + std::to_string(line) + ": "; }

}  // namespace

// lastItem must not exceed 7, where ItemNames ends. A caller has to look at both Error and
// BadHardware, since a refused hardware type leaves Error empty.
ParsedParameters ParseParameters(const std::function<bool(std::string&)>& next, int lastItem, bool checkHardware) {
    ParsedParameters p;
    int lineNumber = 0;
    std::string line;
    for (int item = 1; item <= lastItem; ++item) {
        auto& comments = p.Comments[item];
        bool set = false;
        // An item may take several lines: comments and unset marks are passed over until a line
        // sets it. For item 2, the lines "42" and "-7" give an hour offset of -7.
        while (!set) {
            if (!next(line)) {
                p.Error = Where(lineNumber + 1) + "the file ends before item " + std::to_string(item) + ",";
                p.Detail = std::string(ItemNames[item]) + ".";
                return p;
            }
            ++lineNumber;
            // Only a "*" in the first column makes a comment; with a blank before it the line is
            // taken as the item itself.
            if (line.starts_with("*")) {
                // The check comes before the push, so exactly MaxLines comments are accepted and
                // the next one is refused.
                if (static_cast<int>(comments.size()) == MaxLines) {
                    p.Error = Where(lineNumber) + "more than " + std::to_string(MaxLines) +
                              " comment lines stand before item " + std::to_string(item) + ",";
                    p.Detail = std::string(ItemNames[item]) + ".";
                    return p;
                }
                comments.push_back(line);
                continue;
            }
            switch (item) {
            case 1:
                // Only the first letter counts, and any other line, even an empty one, means
                // Standard. Item 7 treats Manual the same way.
                p.NightMode = !line.empty() && (line[0] == 'N' || line[0] == 'n');
                set = true;
                break;
            case 7:
                p.AutoScale = !line.empty() && (line[0] == 'A' || line[0] == 'a');
                set = true;
                break;
            case 3: {
                // Trailing blanks an editor left behind must not turn a UT
                // clock into a local one.
                std::string kind = formats::Upper(formats::TrimRight(line));
                if (kind != ClockKindUnset) {
                    p.ClockKind = kind;
                    set = true;
                }
                break;
            }
            default: {
                std::int16_t value = 0;
                if (!formats::RoundEven16(formats::ReadNumber(line), value)) {
                    p.Error = Where(lineNumber) + "a number from -32768 to 32767 was expected for item " +
                              std::to_string(item) + ",";
                    p.Detail = std::string(ItemNames[item]) + ".";
                    return p;
                }
                // This break leaves the switch with set still false, so the next line is tried for
                // the same item.
                if (value == NumberUnset) break;
                set = true;
                if (item == 2) p.HourOffset = value;
                else if (item == 4) p.BasePort = value;
                else if (item == 5) {
                    p.HardwareType = value;
                    p.HardwareLine = lineNumber;
                }
                else p.FilterPositions = value;
                break;
            }
            }
        }
        p.ItemsRead = item;
        // Reading stops here with ItemsRead at 5, so items 6 and 7 keep their defaults and no tail
        // is gathered.
        if (item == 5 && checkHardware && (p.HardwareType < 1 || p.HardwareType > 4)) {
            p.BadHardware = true;
            return p;
        }
    }
    // A caller wanting only the early items stops here, and a fault further down the file does not
    // concern it.
    if (lastItem < Items) return p;
    // Tail lines are kept whether or not they begin with "*", under the same limit as a comment
    // section.
    auto& tail = p.Comments[8];
    while (next(line)) {
        ++lineNumber;
        if (static_cast<int>(tail.size()) == MaxLines) {
            p.Error = Where(lineNumber) + "more than " + std::to_string(MaxLines) + " lines follow the last item.";
            return p;
        }
        tail.push_back(line);
    }
    return p;
}

ParsedParameters ParseFile(platform::Files& files, int channel, int lastItem, bool checkHardware, platform::FileError& openError) {
    openError = files.Open(channel, FileName, platform::FileMode::Input);
    if (openError != platform::FileError::None) return {};
    bool readFailed = false, byteOrderMark = false;
    int linesRead = 0;
    auto next = [&](std::string& line) {
        if (readFailed || byteOrderMark || files.AtEnd(channel)) return false;
        if (files.ReadLine(channel, line) != platform::FileError::None) {
            readFailed = true;
            return false;
        }
        // An editor's mark before the first item would make it another
        // item: the file is refused rather than misread.
        if (linesRead == 0 && platform::StartsWithByteOrderMark(line)) {
            byteOrderMark = true;
            return false;
        }
        ++linesRead;
        return true;
    };
    ParsedParameters p = ParseParameters(next, lastItem, checkHardware);
    files.Close(channel);
    // The parser took the false from next() for the end of the file, or for a normal end of the
    // tail with no error at all. The real cause is written over it here; linesRead counts the
    // lines handed on, so the failing one is the next.
    if (readFailed || byteOrderMark) {
        p.Error = Where(linesRead + 1) +
                  (byteOrderMark ? std::string(platform::ByteOrderMarkText) : "the file could not be read.");
        p.Detail.clear();
        p.BadHardware = false;
    }
    return p;
}

}  // namespace korvelin
