// The data file's lines taken apart by their columns. The layouts are
// KORVELIN's own: a record line holds the date in columns 2-11, the time in
// 13-20, the catalog letter in 22, the object in 27-36, the filter code in
// 37-38, four counts of seven columns from 39, the integration in seconds in
// four columns (whole, or with up to three decimals and no zero before the
// point: " 10", "  .5", " 2.4"), the scale and the comments; a FastMode point line
// holds the point number in columns 4-8, the time HH:MM:SS.mmm in 11-22 and
// the count from column 25. A number too wide for its columns is written in
// full after a "%" and pushes the rest of the line to the right.
#include "reduce/data_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "korvelin/lines/data_lines.h"

namespace reduce {

namespace {

// The most one read asks for. DataFileLines::Next sizes its buffer to this plus LongestLine + 1,
// so an unfinished line of up to LongestLine characters can be carried over and a full read still
// fits behind it.
constexpr std::size_t ReadChunk = 1 << 20;
constexpr std::size_t LongestLine = LongestDataLine;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for an empty text too, which is how TakeDataLine skips empty lines. Only the space counts:
// a tab makes the text not blank.
bool AllBlank(std::string_view text) {
    for (char c : text)
        if (c != ' ') return false;
    return true;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string_view TrimRightBlanks(std::string_view text) {
    // A record's comments are mostly blanks to the line's end: eight at a time.
    constexpr std::uint64_t Blanks = 0x2020202020202020ULL;
    // The eight bytes are all alike, so the comparison does not depend on byte order, and memcpy
    // lets the word start at any address. After "x" and 20 blanks, two words go (16 blanks) and
    // the loop below takes the last four.
    while (text.size() >= 8) {
        std::uint64_t last;
        std::memcpy(&last, text.data() + text.size() - 8, 8);
        if (last != Blanks) break;
        text.remove_suffix(8);
    }
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A whole number right-aligned in its columns: blanks, an optional "-",
// digits and nothing after them.
bool ReadInteger(std::string_view field, std::int64_t& value) {
    // Blanks on both sides are dropped here, so a caller that needs the number to end in the last
    // column has to check that column itself, as ParsePoint does. A blank between digits is still
    // refused.
    field = TrimBlanks(field);
    bool negative = false;
    if (!field.empty() && field.front() == '-') {
        negative = true;
        field.remove_prefix(1);
    }
    // Twelve digits are far inside 64 bits, so the sum below cannot overflow. A lone "-" is empty
    // by now and is refused.
    if (field.empty() || field.size() > 12) return false;
    std::int64_t v = 0;
    for (char c : field) {
        if (!IsDigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    value = negative ? -v : v;
    return true;
}

// Exactly `count` digits.
bool ReadDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    // Checked before any character is read, so a short text is refused. `value` is written only
    // when all the digits are good.
    if (at + count > text.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i])) return false;
        v = v * 10 + (text[i] - '0');
    }
    value = v;
    return true;
}

// Seconds with at most three decimals ("10", ".5", "2.4", "12.25", ".001")
// as whole milliseconds; no sign.
bool ReadSeconds(std::string_view field, std::int64_t& ms) {
    field = TrimBlanks(field);
    std::size_t point = field.find('.');
    // Without a point, find gives npos and substr then takes the whole field, so "10" is all whole
    // seconds and no fraction.
    std::string_view whole = field.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : field.substr(point + 1);
    if (whole.empty() && fraction.empty()) return false;
    // "10." is refused: a point must have a digit after it. Nine whole digits times 1000 stay well
    // inside 64 bits.
    if (whole.size() > 9 || fraction.size() > 3 || (point != std::string_view::npos && fraction.empty())) return false;
    std::int64_t v = 0;
    for (char c : whole) {
        if (!IsDigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    std::int64_t f = 0;
    // The fraction is filled up with zeros to three digits: ".5" goes 5, 50, 500 and gives 500 ms,
    // and "2.4" gives 2 * 1000 + 400 = 2400 ms. Working in integers keeps the milliseconds exact.
    // A second point, as in "1.2.3", lands in the fraction and is refused as no digit.
    for (std::size_t i = 0; i < 3; ++i) {
        char c = i < fraction.size() ? fraction[i] : '0';
        if (!IsDigit(c)) return false;
        f = f * 10 + (c - '0');
    }
    ms = v * 1000 + f;
    return true;
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    // Control characters would disturb a message on the screen, so each shows as "?". The cast
    // keeps bytes from 0x80 up out of the test: where char is signed they would be negative and
    // look like control characters.
    for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out + "\"";
}

// Turns offsets from 0, with `to` one past the end, into columns counted from 1 with both ends
// included: (12, 20) reads "columns 13-20".
std::string Columns(std::size_t from, std::size_t to) {
    return "columns " + std::to_string(from + 1) + "-" + std::to_string(to);
}

// MM-DD-YYYY.
bool ReadClockDate(std::string_view text, CalendarDate& date) {
    if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
    int m, d, y;
    if (!ReadDigits(text, 0, 2, m) || !ReadDigits(text, 3, 2, d) || !ReadDigits(text, 6, 4, y)) return false;
    // The month needs no test of its own: DaysInMonth gives 0 for a month outside 1-12, so any day
    // is then too large.
    if (y < 1 || d < 1 || d > DaysInMonth(y, m)) return false;
    date = {y, m, d};
    return true;
}

// HH:MM:SS, and .mmm when `withMilliseconds`.
bool ReadClockTime(std::string_view text, bool withMilliseconds, std::int64_t& ms) {
    if (text.size() != (withMilliseconds ? 12u : 8u) || text[2] != ':' || text[5] != ':') return false;
    int h, m, s, f = 0;
    if (!ReadDigits(text, 0, 2, h) || !ReadDigits(text, 3, 2, m) || !ReadDigits(text, 6, 2, s)) return false;
    if (withMilliseconds && (text[8] != '.' || !ReadDigits(text, 9, 3, f))) return false;
    // A leap second written as 60 is refused; the result stays below 86400000.
    if (h > 23 || m > 59 || s > 59) return false;
    // 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
    ms = ((h * 60LL + m) * 60 + s) * 1000 + f;
    return true;
}

// "JAN 15 2026" or "MAR  5 1998", as the raw header gives the UT date.
bool ReadHeaderDate(std::string_view text, CalendarDate& date) {
    static constexpr std::string_view Months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    text = TrimRightBlanks(text);
    // The length and the two blanks fix where each part stands. A one-digit day has a blank before
    // it ("MAR  5 1998"), so it is read with ReadInteger, which allows the blank, and the year
    // with ReadDigits, which does not.
    if (text.size() != 11 || text[3] != ' ' || text[6] != ' ') return false;
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (text.substr(0, 3) == Months[i]) month = i + 1;
    std::int64_t day;
    int year;
    if (month == 0 || !ReadInteger(text.substr(4, 2), day) || !ReadDigits(text, 7, 4, year)) return false;
    if (year < 1 || day < 1 || day > DaysInMonth(year, month)) return false;
    date = {year, month, static_cast<int>(day)};
    return true;
}

// A number field at `pos`: `width` columns right-aligned, or "%" and the
// number in full when it did not fit. Moves `pos` past it.
enum class FieldResult { Ok, Missing, Bad };
FieldResult ReadNumberField(std::string_view text, std::size_t& pos, std::size_t width, bool allowOverflow,
                            Count& out, std::string_view& raw) {
    // Missing means the line ended before the field was whole, Bad that the characters there are
    // no number. `raw` is what was looked at, for the caller's message, and it stays as it was
    // when nothing is left at `pos`.
    if (pos >= text.size()) return FieldResult::Missing;
    if (text[pos] == '%') {
        std::size_t end = pos + 1;
        // A "-" is taken along so that a negative number is read as one, and the caller can refuse
        // it by its value. A "%" with no digits after it is Bad, and `pos` then stays at the "%".
        if (end < text.size() && text[end] == '-') ++end;
        while (end < text.size() && IsDigit(text[end])) ++end;
        raw = text.substr(pos, end - pos);
        std::int64_t v;
        if (!ReadInteger(raw.substr(1), v)) return FieldResult::Bad;
        out = {Count::Kind::Value, v};
        pos = end;
        return FieldResult::Ok;
    }
    if (pos + width > text.size()) {
        raw = text.substr(pos);
        return FieldResult::Missing;
    }
    raw = text.substr(pos, width);
    // `pos` moves before the characters are checked, so it has passed the field even when the
    // result is Bad. A caller that wants to name the columns must keep the start itself.
    pos += width;
    std::size_t i = 0;
    while (i < width && raw[i] == ' ') ++i;
    if (allowOverflow && i < width && raw[i] == '>' && TrimBlanks(raw) == korvelin::OverflowMark) {
        // The 0 is only a filler: Overflowed() has to be asked before Value is used, and Zero() is
        // false for such a count.
        out = {Count::Kind::Overflow, 0};
        return FieldResult::Ok;
    }
    // Right-aligned: blanks, an optional "-" and digits to the last column.
    bool negative = i < width && raw[i] == '-';
    if (negative) ++i;
    // Reached with nothing but blanks, or with a "-" in the last column. An empty column is
    // therefore refused and not taken as a count of 0.
    if (i == width) return FieldResult::Bad;
    std::int64_t v = 0;
    for (; i < width; ++i) {
        if (!IsDigit(raw[i])) return FieldResult::Bad;
        v = v * 10 + (raw[i] - '0');
    }
    out = {Count::Kind::Value, negative ? -v : v};
    return FieldResult::Ok;
}

// Goes through the line from left to right and stops at the first field that does not fit, leaving
// the reason in `what`. Up to the filter the columns are fixed; from the first count on `pos`
// leads, because a "%" field moves all that follows. After a failure `r` may be partly filled and
// must not be used.
bool ParseRecord(std::string_view text, RecordLine& r, std::string& what) {
    auto expected = [&](std::string field, std::size_t from, std::size_t to) {
        what = "expected " + field + " in " + Columns(from, to) + ", found " +
               Quoted(from < text.size() ? text.substr(from, to - from) : std::string_view());
        return false;
    };
    // Makes the fixed columns 1-38 sure to exist, so the indexing and substr calls up to the
    // filter stay inside the text. The later fields check the length themselves.
    if (text.size() < 38) {
        what = "expected a record line of 96 columns, found one of " + std::to_string(text.size());
        return false;
    }
    if (text[0] != ' ') return expected("a blank", 0, 1);
    if (!ReadClockDate(text.substr(1, 10), r.Date)) return expected("the UT date as MM-DD-YYYY", 1, 11);
    if (text[11] != ' ') return expected("a blank", 11, 12);
    std::int64_t ms;
    if (!ReadClockTime(text.substr(12, 8), false, ms)) return expected("the UT time as HH:MM:SS", 12, 20);
    r.Seconds = static_cast<int>(ms / 1000);
    if (text[20] != ' ') return expected("a blank", 20, 21);
    r.Catalog = text[21];
    if (!AllBlank(text.substr(22, 4))) return expected("blanks after the catalog letter", 22, 26);
    // Only the trailing blanks go: a blank at the start of the object's columns stays part of the
    // name. The filter below keeps both its characters, blank or not.
    r.Object = TrimRightBlanks(text.substr(26, 10));
    r.Filter = text.substr(36, 2);

    std::size_t pos = 38;
    for (int i = 0; i < 4; ++i) {
        // Kept because ReadNumberField moves `pos`, and the messages must name the columns where
        // the field began.
        std::size_t from = pos;
        std::string_view raw;
        FieldResult got = ReadNumberField(text, pos, 7, true, r.Counts[static_cast<std::size_t>(i)], raw);
        if (got != FieldResult::Ok)
            return expected("count " + std::to_string(i + 1) + " (a whole number or >65535)", from,
                            from + (got == FieldResult::Missing || raw.empty() ? 7 : raw.size()));
        // The counter holds 0 to 65535, and more is written ">65535": any
        // other number is no count it gave.
        const Count& c = r.Counts[static_cast<std::size_t>(i)];
        if (!c.Overflowed() && (c.Value < 0 || c.Value > MostCounted)) {
            what = "count " + std::to_string(i + 1) + " in " + Columns(from, pos) + " is " + std::to_string(c.Value) +
                   (c.Value < 0 ? ": a count is never negative" : ": more than the counter holds (an overflow is written >65535)");
            return false;
        }
    }
    {
        // Four columns, or "%" and the seconds in full when they do not fit.
        std::size_t from = pos;
        std::string_view field;
        if (pos < text.size() && text[pos] == '%') {
            // "%12.25" takes six columns and not four, so from offset 66 `pos` goes to 72 and not
            // 70. The loop takes points and digits in any order; ReadSeconds then decides whether
            // they make a number.
            std::size_t end = pos + 1;
            while (end < text.size() && (IsDigit(text[end]) || text[end] == '.')) ++end;
            field = text.substr(pos + 1, end - pos - 1);
            pos = end;
        } else if (pos + 4 <= text.size() && text[pos + 3] != ' ') {
            // Taken only when the last of the four columns is filled, since the seconds are
            // right-aligned. Otherwise `field` stays empty and the test below refuses the line.
            field = text.substr(pos, 4);
            pos += 4;
        }
        if (field.empty() || !ReadSeconds(field, r.IntegrationMs))
            return expected("the integration in seconds", from, from + 4);
        r.Integration = static_cast<double>(r.IntegrationMs) / 1000.0;
    }
    if (pos >= text.size() || text[pos] != ' ') return expected("a blank", pos, pos + 1);
    // `pos` was inside the text just above, so it is now at most the text's length, where substr
    // still gives an empty view and does not throw.
    ++pos;
    {
        // The scale is left-aligned in four columns, and a blank follows.
        std::string_view scale = text.substr(pos, 4);
        std::int64_t v = 0;
        if (scale.empty() || scale.front() == ' ' || !ReadInteger(scale, v) || (v != 1 && v != 10 && v != 100))
            return expected("the scale 1, 10 or 100", pos, pos + 4);
        r.Scale = static_cast<int>(v);
        // May go past the end when the line stops right after the scale, as when its trailing
        // blanks were lost. The tests of `pos` against the size below let such a line through with
        // empty comments.
        pos += 4;
        if (pos < text.size() && text[pos] != ' ') return expected("a blank", pos, pos + 1);
        ++pos;
    }
    r.Comments = pos < text.size() ? TrimRightBlanks(text.substr(pos)) : std::string_view();
    return true;
}

// Takes the fixed columns in order and stops at the first that does not fit, as ParseRecord does.
// The count comes last and runs to the line's end, so a wide number pushes nothing else aside.
bool ParsePoint(std::string_view text, FastPointLine& p, std::string& what) {
    auto expected = [&](std::string field, std::size_t from, std::size_t to) {
        what = "expected " + field + " in " + Columns(from, to) + " of a FastMode point line, found " +
               Quoted(from < text.size() ? text.substr(from, to - from) : std::string_view());
        return false;
    };
    if (text.size() < 25) {
        what = "expected the count in columns 25-29 of a FastMode point line, found the line's end";
        return false;
    }
    std::int64_t number;
    // ReadInteger drops trailing blanks, so column 8 is tested by itself to hold the number to its
    // right edge. Five columns keep the number small enough for the int below.
    if (!ReadInteger(text.substr(3, 5), number) || text[7] == ' ' || number < 1)
        return expected("the point number", 3, 8);
    p.Number = static_cast<int>(number);
    if (!AllBlank(text.substr(8, 2))) return expected("blanks", 8, 10);
    if (!ReadClockTime(text.substr(10, 12), true, p.Milliseconds)) return expected("the UT time as HH:MM:SS.mmm", 10, 22);
    if (!AllBlank(text.substr(22, 2))) return expected("blanks", 22, 24);
    std::string_view count = TrimRightBlanks(text.substr(24));
    std::string_view trimmed = TrimBlanks(count);
    std::int64_t v;
    // Three forms are tried: the overflow mark, "%" with the number in full, and a plain whole
    // number. The mark has to be compared as text, because ReadInteger refuses the ">".
    if (trimmed == korvelin::OverflowMark) {
        p.Count = {Count::Kind::Overflow, 0};
    } else if (!trimmed.empty() && trimmed.front() == '%' && ReadInteger(trimmed.substr(1), v)) {
        p.Count = {Count::Kind::Value, v};
    } else if (ReadInteger(count, v)) {
        p.Count = {Count::Kind::Value, v};
    } else {
        return expected("the count (a whole number or >65535)", 24, std::max<std::size_t>(text.size(), 29));
    }
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The text after "NAME=" up to the next "NAME=" of the line (or its end).
std::string_view HeaderItem(std::string_view text, std::string_view name) {
    // In " TELESCOPE= 24 INCH  OBSERVER= X" the item TELESCOPE= gives "24 INCH": the next "=" is
    // found, then the blank before its name, and the rest is cut there. Values may hold blanks,
    // but the next item's name is taken to be one word. A name that is not on the line gives an
    // empty view.
    std::size_t at = text.find(name);
    if (at == std::string_view::npos) return {};
    std::string_view rest = text.substr(at + name.size());
    std::size_t next = rest.find('=');
    if (next != std::string_view::npos) {
        // Back to the blank before the next item's name.
        std::size_t blank = rest.rfind(' ', next);
        rest = rest.substr(0, blank == std::string_view::npos ? 0 : blank);
    }
    return TrimBlanks(rest);
}

}  // namespace

int DaysInMonth(int year, int month) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    // 2000 is a leap year, being divisible by 400; 1900 is not, so its February has 28 days.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return Days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Tells the kind of line by a few marks at fixed places, then hands record and point lines to
// their own parsers. Once the marks fit, no other kind is tried, so a damaged record is refused
// with the columns at fault and not as an unknown line. The views put into `out` point into
// `text`.
bool ParseDataLine(std::string_view text, DataLine& out, std::string& what) {
    // The same DataLine is filled again for line after line, so what only some header lines give
    // is cleared first. Record, Point and Timing keep their old contents: read them only as Kind
    // and TimingKnown allow.
    out.Date = {};
    out.TimingKnown = false;
    out.Telescope = out.Observer = {};
    // Record lines first: they are nearly all of a night's lines.
    if (text.size() >= 11 && text[0] == ' ' && IsDigit(text[1]) && text[3] == '-') {
        out.Kind = LineKind::Record;
        return ParseRecord(text, out.Record, what);
    }
    // A FastMode point begins with three blanks and has its time in 11-22.
    if (text.size() >= 22 && StartsWith(text, "   ") && text[12] == ':' && text[15] == ':') {
        out.Kind = LineKind::FastPoint;
        return ParsePoint(text, out.Point, what);
    }
    if (StartsWith(text, " FILENAME=") && text.find("RAW OUTPUT DATA FILE FROM") != std::string_view::npos) {
        out.Kind = LineKind::RawHeader;
        return true;
    }
    if (StartsWith(text, " UT DATE= ")) {
        out.Kind = LineKind::RawHeader;
        // The prefix is ten characters long and the date eleven, so the items that follow on the
        // line do not reach ReadHeaderDate.
        if (!ReadHeaderDate(text.substr(10, 11), out.Date)) {
            what = "expected the UT date as \"MON DD YYYY\" after \" UT DATE= \", found " +
                   Quoted(text.substr(10, 11));
            return false;
        }
        out.Telescope = HeaderItem(text, "TELESCOPE=");
        out.Observer = HeaderItem(text, "OBSERVER=");
        return true;
    }
    if (StartsWith(text, " CONDITIONS=") || StartsWith(text, " MO-DY-YEAR ")) {
        out.Kind = LineKind::RawHeader;
        return true;
    }
    // Two blanks before FILENAME= here and one in the SlowMode header: with the prefixes compared
    // from the line's start, neither line matches the other's test.
    if (StartsWith(text, "  FILENAME=") && text.find("FASTMODE OUTPUT FILE FROM") != std::string_view::npos) {
        out.Kind = LineKind::FastHeader;
        out.TimingKnown = korvelin::ReadFastTiming(text, out.Timing);
        return true;
    }
    if (StartsWith(text, "FILE WRITTEN ON ")) {
        out.Kind = LineKind::FastHeader;
        if (!ReadClockDate(TrimRightBlanks(text.substr(16)), out.Date)) {
            what = "expected the date as MM-DD-YYYY after \"FILE WRITTEN ON \", found " + Quoted(text.substr(16));
            return false;
        }
        return true;
    }
    if (TrimBlanks(text) == "UT      COUNTS") {
        out.Kind = LineKind::FastHeader;
        return true;
    }
    what = "expected a record line (\" MM-DD-YYYY HH:MM:SS\" and the counts), a FastMode point line "
           "(number, HH:MM:SS.mmm, count) or a header line, found " +
           Quoted(text.substr(0, 40)) + (text.size() > 40 ? "..." : "");
    return false;
}

DataFileLines::DataFileLines() = default;

// fd_ is -1 whenever no file is open: for a text in memory, and once Next has closed the file at
// its end.
DataFileLines::~DataFileLines() {
    if (fd_ >= 0) ::close(fd_);
}

bool DataFileLines::Open(const std::string& path) {
    name_ = path;
    error_.clear();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void DataFileLines::OpenText(std::string name, std::string text) {
    name_ = std::move(name);
    error_.clear();
    buffer_ = std::move(text);
    filled_ = buffer_.size();
    // The search Next makes after each read is done here once, as the whole text is already in the
    // buffer. With atEnd_ set, Next never reaches the read, for which there is no descriptor.
    const void* stop = std::memchr(buffer_.data(), '\x1a', filled_);
    stop_ = stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - buffer_.data()) : std::string::npos;
    atEnd_ = true;
}

// Gives out lines from buffer_ between start_ and filled_, and reads more only when no line end is
// left there. Each turn of the loop either returns, cuts the data at a Ctrl-Z, or reads once and
// looks again. The view points into buffer_, which the next call may move or overwrite. A failed
// read is kept in error_, and further calls return false.
bool DataFileLines::Next(std::string_view& text) {
    if (!error_.empty()) return false;
    for (;;) {
        const char* base = buffer_.data();
        const void* lineEnd = std::memchr(base + start_, '\n', filled_ - start_);
        std::size_t end = lineEnd ? static_cast<std::size_t>(static_cast<const char*>(lineEnd) - base) : std::string::npos;
        // A Ctrl-Z before the line end ends the file there.
        if (stop_ < (lineEnd ? end : filled_)) {
            // What stands before the Ctrl-Z is still given as a last line if it is not empty: the
            // next turn finds atEnd_ set. The file is closed at once, since nothing after the mark
            // is wanted.
            filled_ = stop_;
            stop_ = std::string::npos;
            atEnd_ = true;
            if (fd_ >= 0) {
                ::close(fd_);
                fd_ = -1;
            }
            continue;
        }
        if (lineEnd || atEnd_) {
            if (!lineEnd) {
                if (start_ >= filled_) return false;
                end = filled_;
            }
            text = std::string_view(base + start_, end - start_);
            // A last line without a line end leaves nothing after it.
            start_ = lineEnd ? end + 1 : filled_;
            // Takes off a single CR, the one of a CR LF.
            if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
            ++lineNumber_;
            return true;
        }
        if (filled_ - start_ > LongestLine) {
            ++lineNumber_;
            // One character more than allowed is enough for TakeDataLine to see that the line is
            // too long and refuse it. No line end was found from start_ on, so all that is dropped
            // from the buffer belongs to this line.
            text = std::string_view(base + start_, LongestLine + 1);
            start_ = filled_;
            return true;
        }
        // Keep the unfinished line and read on. The buffer keeps its size
        // (what it holds is filled_), so it is not cleared again each time.
        std::memmove(buffer_.data(), base + start_, filled_ - start_);
        // At most LongestLine characters are left here, and stop_ is unset: a Ctrl-Z among them
        // would have been dealt with above. So moving the data needs no change to stop_, and the
        // resize below happens on the first read only.
        filled_ -= start_;
        start_ = 0;
        if (buffer_.size() < filled_ + ReadChunk) buffer_.resize(ReadChunk + LongestLine + 1);
        ssize_t got;
        // A signal can interrupt the read before it brings anything; that is no failure, and the
        // read is tried again.
        do {
            got = ::read(fd_, buffer_.data() + filled_, ReadChunk);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            error_ = name_ + ": " + std::strerror(errno);
            return false;
        }
        if (got > 0) {
            // Only the new bytes need searching, the carried ones having been searched when they
            // were read. The offset is counted from the buffer's start, as start_ and filled_ are,
            // and is taken before filled_ grows.
            const void* stop = std::memchr(buffer_.data() + filled_, '\x1a', static_cast<std::size_t>(got));
            if (stop) stop_ = static_cast<std::size_t>(static_cast<const char*>(stop) - buffer_.data());
        }
        filled_ += static_cast<std::size_t>(got);
        if (got == 0) {
            // The loop goes round once more, so that a last line without a line end is still
            // given.
            atEnd_ = true;
            ::close(fd_);
            fd_ = -1;
        }
    }
}

LineTaken TakeDataLine(std::string_view text, long number, const std::string& name, DataLine& line,
                       std::string& refusal) {
    // Opening a file to append once left "@" and a backspace at its end,
    // before the next line; they are not part of the line.
    while (text.size() >= 2 && text[0] == '@' && text[1] == '\b') text.remove_prefix(2);
    // A line holding only such leftovers is empty by now and is skipped, not refused.
    if (AllBlank(text)) return LineTaken::Blank;
    std::string what;
    if (text.size() > LongestLine) {
        what = "expected a data file line, found a line of more than " + std::to_string(LongestLine) +
               " characters";
    } else if (ParseDataLine(text, line, what)) {
        // Set only for a line that was taken; for a refused one the number stands in `refusal`.
        line.Number = number;
        return LineTaken::Line;
    }
    refusal = name + ":" + std::to_string(number) + ": " + what;
    return LineTaken::Refused;
}

bool DataFileReader::Open(const std::string& path) {
    error_.clear();
    if (lines_.Open(path)) return true;
    error_ = lines_.Error();
    return false;
}

void DataFileReader::OpenText(std::string name, std::string text) {
    error_.clear();
    lines_.OpenText(std::move(name), std::move(text));
}

// Skips blank lines and stops at the first line taken or refused. A refusal is written straight
// into error_, so later calls return false until SkipRefused clears it.
bool DataFileReader::Next(DataLine& line) {
    if (!error_.empty()) return false;
    std::string_view text;
    while (lines_.Next(text)) {
        switch (TakeDataLine(text, lines_.Number(), lines_.Name(), line, error_)) {
        case LineTaken::Blank: continue;
        case LineTaken::Line: return true;
        case LineTaken::Refused: lineRefused_ = true; return false;
        }
    }
    // Empty at the plain end of the file and a reason after a failed read, so a caller tells the
    // two apart by Error().
    error_ = lines_.Error();
    return false;
}

}  // namespace reduce
