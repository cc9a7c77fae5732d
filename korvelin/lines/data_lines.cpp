// The fixed-column lines of the data file: the raw header and record lines
// and the FastMode header and point lines.
#include <cmath>

#include "korvelin/lines/data_lines.h"
#include "korvelin/lines/fastmode_lines.h"
#include "formats/text.h"

namespace korvelin {

using formats::PadLeft;
using formats::PadRight;
using formats::Upper;

// The line break goes only between lines, so the text ends without one and an empty list gives an
// empty text. Empty entries, like the two in FastHeaderLines, become blank lines.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    return text;
}

// A type outside 1 to 4 gives an empty word, and both headers then show an empty pair of quotes.
std::string ModelWord(int hardwareType) {
    switch (hardwareType) {
    case 1: return "PMX3";
    case 2: return "PMX3A";
    case 3: return "PMX5";
    case 4: return "PMX5A";
    default: return "";
    }
}

std::string NumberField(long long value, std::size_t width) {
    std::string digits = formats::IntegerText(value);
    // The blank goes before the width test: with it, 65536 would measure six characters and be
    // marked as too wide for FastPointLine's five columns.
    if (!digits.empty() && digits.front() == ' ') digits.erase(0, 1);
    // A number that does not fit is never cut: the count matters more than
    // the columns, and the "%" tells a reader of the file the line is wider.
    if (digits.size() > width) return "%" + digits;
    return PadLeft(digits, width);
}

// Seconds without trailing zeros: 1000 gives "   1", 500 gives "  .5" and 12500 gives "12.5". 1234
// needs five characters, so it comes out uncut as "%1.234".
std::string IntegrationField(long long integrationMs) {
    constexpr std::size_t Width = 4;
    const bool negative = integrationMs < 0;
    const long long ms = negative ? -integrationMs : integrationMs;
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Dropping the zero lets 125 ms fit the four columns as ".125".
        if (text == "0") text.clear();
        // Adding 1000 keeps the leading zeros: 50 becomes 1050, then "050", and ends as ".05"
        // rather than ".5".
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    if (negative) text = "-" + text;
    if (text.size() > Width) return "%" + text;
    return PadLeft(text, Width);
}

// The last line heads the columns RawRecordLine writes, so a change of widths there must be
// matched here.
std::vector<std::string> RawHeaderLines(std::string_view dataFileName, int hardwareType,
                                        std::string_view utDate, std::string_view telescope,
                                        std::string_view observer, std::string_view conditions) {
    return {
        " FILENAME=" + Upper(dataFileName) + std::string(14, ' ') + "RAW OUTPUT DATA FILE FROM \"" +
            ModelWord(hardwareType) + "\"",
        " UT DATE= " + std::string(utDate) + "   TELESCOPE= " + Upper(PadRight(telescope, 16)) +
            " OBSERVER= " + Upper(observer),
        " CONDITIONS=" + Upper(conditions),
        " MO-DY-YEAR    UT    CAT  OBJECT     F  ----------COUNTS---------- INT SCLE COMMENTS",
    };
}

// Fields stand by position alone. A count wider than seven digits shifts the rest of its line:
// 12345678 becomes "%12345678", two columns over.
std::string RawRecordLine(const ReadingRecord& record) {
    std::string line;
    line.reserve(100);
    line += ' ';
    line += PadRight(record.Date, 10);
    line += ' ';
    line += PadRight(record.Time, 8);
    line += ' ';
    line += Upper(PadRight(record.Catalog, 1));
    line += "    ";
    line += Upper(PadRight(record.Object, 10));
    line += PadRight(record.Filter, 2);
    for (std::size_t i = 0; i < record.Counts.size(); ++i)
        line += record.Overflow[i] ? PadLeft(OverflowMark, 7) : NumberField(record.Counts[i], 7);
    line += IntegrationField(record.IntegrationMs);
    line += ' ';
    std::string scale = formats::IntegerText(record.Scale < 0 ? -record.Scale : record.Scale);
    if (!scale.empty() && scale.front() == ' ') scale.erase(0, 1);
    // Four or more digits stay whole; shorter scales are filled so the comments keep their column.
    line += scale.size() < 4 ? PadRight(scale, 4) : scale;
    line += ' ';
    line += PadRight(record.Comments, 20);
    return line;
}

// Unlike RawHeaderLines, this keeps the file name's case. An empty timing adds nothing, not even
// the two separating blanks.
std::vector<std::string> FastHeaderLines(std::string_view dataFileName, int hardwareType,
                                         std::string_view runDate, std::string_view timing) {
    return {
        "  FILENAME=" + std::string(dataFileName) + "     FASTMODE OUTPUT FILE FROM \"" +
            ModelWord(hardwareType) + "\"" + (timing.empty() ? "" : "  " + std::string(timing)),
        "FILE WRITTEN ON " + std::string(runDate),
        "",
        "",
        "               UT      COUNTS",
    };
}

// The count stands last, so a wide one displaces nothing, while a point number above 99999 pushes
// time and count right.
std::string FastPointLine(const FastPoint& point) {
    return "   " + NumberField(point.Number, 5) + "  " + PadRight(point.Time, 12) + "  " +
           (point.Overflow ? std::string(OverflowMark) : NumberField(point.Count, 5));
}

}  // namespace korvelin
