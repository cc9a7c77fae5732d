// Reading KORVELIN's data files: the raw header and record lines of
// SlowMode readings (one count a line or up to four packed), and the
// FastMode header and point lines, in any mix. The reader goes through a
// file line by line without holding it, so a night of any length reads in
// little memory; every line it cannot take is refused with the file, the
// line number and what was expected there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "korvelin/lines/record_fields.h"

namespace reduce {

// The most the 16-bit counter holds; a gate of more pulses is written as
// ">65535".
inline constexpr std::int64_t MostCounted = 65535;

// A count column as written. A count the 16-bit counter could not hold is
// written as ">65535" and stays marked: it is never a number. A count of 0
// is a real reading (a gate without pulses) unless the line says it is
// not: see RecordLine::Readings.
struct Count {
    enum class Kind : std::uint8_t { Value, Overflow };
    Kind Kind = Kind::Value;
    std::int64_t Value = 0;
    bool Overflowed() const { return Kind == Kind::Overflow; }
    bool Zero() const { return Kind == Kind::Value && Value == 0; }
};

struct CalendarDate {
    int Year = 0, Month = 0, Day = 0;
    bool Known() const { return Year != 0; }
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// One record line. The views point into the reader's buffer and hold until
// the next line is read.
struct RecordLine {
    CalendarDate Date;
    int Seconds = 0;                 // UT of the end of the first integration, seconds since midnight
    char Catalog = ' ';
    std::string_view Object;         // without the trailing blanks
    std::string_view Filter;         // the two characters as written (" V", "Cl", " d")
    std::array<Count, 4> Counts;
    double Integration = 0;          // seconds (".5", "2.4" and "10" as written)
    std::int64_t IntegrationMs = 0;  // the same, in whole milliseconds
    int Scale = 1;                   // 1, 10 or 100
    std::string_view Comments;       // without the trailing blanks

    // How many of the count columns are readings: the first always (a
    // line of one reading holds 0 in the other three), and the others up to
    // the last that is not 0 (a packed line's columns after its last
    // reading hold 0).
    int Readings() const {
        int n = 4;
        while (n > 1 && Counts[static_cast<std::size_t>(n - 1)].Zero()) --n;
        return n;
    }
};

struct FastPointLine {
    int Number = 0;                  // 1 for the first point of a run
    std::int64_t Milliseconds = 0;   // UT time of day of the point, as written
    reduce::Count Count;
};

// The kinds of line a data file holds.
enum class LineKind {
    RawHeader,       // a line of the SlowMode header; date set on the UT DATE line
    FastHeader,      // a line of the FastMode header; date set on FILE WRITTEN ON
    Record,
    FastPoint,
};

// What one line of a data file is.
struct DataLine {
    LineKind Kind = LineKind::Record;
    long Number = 0;                 // line number in the file, from 1
    CalendarDate Date;               // for the header lines that give one
    // A FastMode header's first line: what the run's point times are good
    // to, when the line says (files written before it did not).
    bool TimingKnown = false;
    korvelin::FastTiming Timing;
    // On the UT DATE line of a SlowMode header: what it says after
    // TELESCOPE= and OBSERVER=, without edge blanks.
    std::string_view Telescope, Observer;
    RecordLine Record;
    FastPointLine Point;
};

// Parses one line (without its line end) into `out`; on failure returns
// false and says what was expected in `what` (no file or line number).
bool ParseDataLine(std::string_view text, DataLine& out, std::string& what);

// Days in a month of the Gregorian calendar; 0 for a month that is not 1-12.
int DaysInMonth(int year, int month);

// A data file split into its lines, read a megabyte at a time; the file
// is never held whole.
class DataFileLines {
public:
    DataFileLines();
    ~DataFileLines();
    DataFileLines(const DataFileLines&) = delete;
    DataFileLines& operator=(const DataFileLines&) = delete;

    // As DataFileReader's.
    bool Open(const std::string& path);
    void OpenText(std::string name, std::string text);

    // The next line without its line end (CR LF as KORVELIN writes it, or a
    // bare LF from a file that went through other hands). It holds until
    // the next call. A line longer than a data file holds may come cut
    // after LongestDataLine + 1 characters. False at the end of the file (a
    // Ctrl-Z ends it too, as it did on the PC) and on a failed read, whose
    // reason Error() then gives.
    bool Next(std::string_view& text);
    // The number of the line Next gave last, from 1.
    long Number() const { return lineNumber_; }
    const std::string& Error() const { return error_; }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::string error_;
    int fd_ = -1;
    std::string buffer_;             // what has been read and not yet split, up to filled_
    std::size_t filled_ = 0;
    std::size_t start_ = 0;          // start of the next line in buffer_
    std::size_t stop_ = std::string::npos;   // the first Ctrl-Z in buffer_ from start_, if any
    bool atEnd_ = false;
    long lineNumber_ = 0;
};

// No line KORVELIN writes comes near this; a longer one is not a data file.
inline constexpr std::size_t LongestDataLine = 4096;

// What one line of a data file came to.
enum class LineTaken {
    Blank,     // nothing on it: skipped
    Line,      // taken apart
    Refused,   // not a data file's line
};

// Line `number` of the file called `name`, as the reader takes it: the
// leftovers of appending dropped, a blank line skipped, and any other
// parsed into `line` (its views point into `text`) or refused with
// "FILE:LINE: expected ..." in `refusal`.
LineTaken TakeDataLine(std::string_view text, long number, const std::string& name, DataLine& line,
                       std::string& refusal);

// The lines of a data file that carry something, one after the other.
class DataFileReader {
public:
    // Opens a file; false with the reason in Error() when it cannot be read.
    bool Open(const std::string& path);
    // Reads from a text already in memory (tests, and the standard input
    // read whole); `name` is what the messages call it.
    void OpenText(std::string name, std::string text);

    // The next line that carries something. False at the end of the file
    // and on the first line that is refused (Error() then says so).
    bool Next(DataLine& line);
    // "FILE:LINE: expected ...", or the reason the file could not be read.
    const std::string& Error() const { return error_; }
    // Whether Next stopped at a line it refused (not at a failed read).
    bool LineRefused() const { return lineRefused_; }
    // Goes on past the refused line: the next Next reads the line after it.
    void SkipRefused() {
        if (!lineRefused_) return;
        lineRefused_ = false;
        error_.clear();
    }
    const std::string& Name() const { return lines_.Name(); }

private:
    DataFileLines lines_;
    std::string error_;
    bool lineRefused_ = false;
};

}  // namespace reduce
