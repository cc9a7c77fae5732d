/*
 * Holds the conversions between values and the fixed text of records and headers, so that writers
 * and readers agree on them. The date functions go through a day count, which lets a move cross
 * months, years and leap days without special cases. The timing functions form a pair:
 * FastTimingWords builds a phrase from the bounds and ReadFastTiming takes it apart using the same
 * constants, so a changed constant changes both. RecordFormReader is fed a file's lines in order
 * and keeps only what the latest part showed.
 */
#include "korvelin/lines/record_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "formats/text.h"

namespace korvelin {

namespace {
// Days since 1 March of year 0 and back, the civil calendar's own count.
long DayNumber(int y, int m, int d) {
    // January and February count with the year before, so a leap day falls at the end of the
    // counted year and does not shift the months after it.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down. An era is
    // 400 years, or 146097 days.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // The day within a year that starts on 1 March, from 0. The 153 is the length of five months
    // from March: for 1 April, (153 * 1 + 2) / 5 gives 31.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
}

void DateOfNumber(long n, int& y, int& m, int& d) {
    const long era = (n >= 0 ? n : n - 146096) / 146097;
    const long doe = n - era * 146097;
    // The divisions take the leap days out again, so that the last day of a leap year is not
    // counted into the next year.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}
}  // namespace

std::string DateMoved(const std::string& date, long days) {
    if (date.size() < 10 || days == 0) return date;
    int m = std::atoi(date.substr(0, 2).c_str()), d = std::atoi(date.substr(3, 2).c_str());
    int y = std::atoi(date.substr(6, 4).c_str());
    // Text that atoi cannot read gives 0 and comes back unchanged. The day has no upper check; one
    // past the month's end counts on into the next month.
    if (m < 1 || m > 12 || d < 1) return date;
    // The day number is computed before the references are written, so the same variables can
    // serve as input and output. "12-31-2023" moved by 1 becomes "01-01-2024".
    DateOfNumber(DayNumber(y, m, d) + days, y, m, d);
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", m, d, y);
    return text;
}

namespace {
constexpr std::string_view TimingLead = "TIMES AT MOST ";
constexpr std::string_view TimingTail = " MS LATE";
constexpr std::string_view TimingPoints = ", POINTS ";
constexpr std::size_t MostNamed = 40;

// Milliseconds to the tenth, up.
std::string TenthsUp(double seconds) {
    char text[32];
    // Seconds times 10000 are tenths of a millisecond. The small subtraction keeps floating-point
    // noise from lifting an exact value a whole tenth: 0.0042 gives "4.2", while 0.00421 gives
    // "4.3".
    double tenths = std::ceil(seconds * 10000.0 - 1e-6);
    if (tenths <= 0) tenths = 0;   // no "-0.0"
    std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
    return text;
}
}  // namespace

double FastTiming::For(int point) const {
    for (const auto& [number, bound] : Wide)
        if (number == point) return bound;
    return General;
}

std::string FastTimingWords(const std::vector<double>& bounds, double wide) {
    double general = 0;
    std::string named;
    std::size_t count = 0;
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        // Once 40 points are named, further wide ones raise the general bound instead, so it still
        // holds for every point without a name.
        if (bounds[i] > wide && count < MostNamed) {
            named += (count++ ? " " : "") + std::to_string(i + 1) + ":" + TenthsUp(bounds[i]);
        } else {
            general = std::max(general, bounds[i]);
        }
    }
    std::string words = std::string(TimingLead) + TenthsUp(general) + std::string(TimingTail);
    if (count) words += std::string(TimingPoints) + named;
    return words;
}

// Counts every point wider than the limit, so the number can exceed the 40 that FastTimingWords
// names.
std::string HeldPointsWords(const std::vector<double>& bounds, double wide) {
    int held = 0;
    double most = 0;
    for (double bound : bounds) {
        if (bound <= wide) continue;
        ++held;
        most = std::max(most, bound);
    }
    if (held == 0) return {};
    return std::to_string(held) + (held == 1 ? " point" : " points") + " timed only to " + TenthsUp(most) + " ms.";
}

bool ReadFastTiming(std::string_view line, FastTiming& out) {
    out = {};
    const std::size_t lead = line.find(TimingLead);
    if (lead == std::string_view::npos) return false;
    // Copied because strtod needs a terminated string; end and points refer into this copy.
    std::string rest(line.substr(lead + TimingLead.size()));
    char* end = nullptr;
    out.General = std::strtod(rest.c_str(), &end) / 1000.0;
    // On this return General may already hold a number, so out is meaningful only when the result
    // is true.
    if (end == rest.c_str() || std::string_view(end).substr(0, TimingTail.size()) != TimingTail) return false;
    std::string_view points(end + TimingTail.size());
    if (points.substr(0, TimingPoints.size()) != TimingPoints) return true;
    std::string list(points.substr(TimingPoints.size()));
    const char* p = list.c_str();
    for (;;) {
        char* after = nullptr;
        const long number = std::strtol(p, &after, 10);
        // A malformed entry ends the list without failing the call; the pairs read before it are
        // kept.
        if (after == p || *after != ':') break;
        p = after + 1;
        const double ms = std::strtod(p, &after);
        if (after == p) break;
        out.Wide.emplace_back(static_cast<int>(number), ms / 1000.0);
        p = after;
        while (*p == ' ') ++p;
    }
    return true;
}

// "V" gives " V", "Dark" gives " d" and an empty name gives two blanks. The comparison is
// case-sensitive, so "DARK" gives "DA".
std::string FilterCode(std::string_view filterName) {
    std::string name = formats::TrimRight(filterName);
    std::string code;
    if (name.size() == 1) {
        code = " " + name;
    } else if (name == "Dark") {
        code = " d";
    } else {
        code = name.substr(0, 2);
    }
    return formats::PadRight(code, 2);
}

bool IsSkyName(std::string_view object) {
    std::string name = formats::Upper(formats::Trim(object));
    return name == "SKY" || name == "SKYNEXT" || name == "SKYLAST";
}

void RecordFormReader::Line(std::string_view line) {
    // The "@" and backspace an append once left before a line.
    while (line.size() >= 2 && line[0] == '@' && line[1] == '\b') line.remove_prefix(2);
    if (line.substr(0, 10) == " FILENAME=") {
        // A new part forgets what the earlier ones showed, so the lines must be fed in file order.
        anyRecord_ = packed_ = false;
        return;
    }
    // The length test comes first and guards the indexed characters behind it.
    const bool record = line.size() > 38 && line[0] == ' ' && line[3] == '-' && line[6] == '-' &&
                        line[12] != ' ' && line[14] == ':' && line[17] == ':';
    if (!record) return;
    anyRecord_ = true;
    // The counts follow column 38, blank-separated (a wide one after "%").
    std::string_view rest = line.substr(38);
    int column = 0;
    while (column < 4) {
        std::size_t from = rest.find_first_not_of(' ');
        if (from == std::string_view::npos) return;
        rest.remove_prefix(from);
        std::size_t to = std::min(rest.find(' '), rest.size());
        std::string_view field = rest.substr(0, to);
        rest.remove_prefix(to);
        // The first count is present in either form and decides nothing. "12345 0 0 0" leaves the
        // form as it is, while "12345 12400 0 0" makes it packed until the next header.
        if (column > 0 && field != "0") packed_ = true;
        ++column;
    }
}

RecordForm RecordFormReader::Form() const {
    if (!anyRecord_) return RecordForm::Unknown;
    return packed_ ? RecordForm::Packed : RecordForm::OneALine;
}

}  // namespace korvelin
