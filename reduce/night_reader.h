// A night's data files read into readings and FastMode runs. The files are
// read in the order given, line by line; each SlowMode reading is handed on
// as soon as its line is read, each FastMode run once its last point is in
// (its points' times need the run's spacing).
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "korvelin/lines/record_fields.h"
#include "reduce/data_file_reader.h"
#include "reduce/reading_times.h"

namespace reduce {

// One integration: a count column of a record line or a FastMode point.
struct Reading {
    std::string_view File;
    long Line = 0;
    int Position = 0;            // count column 1-4, or the point number of a FastMode run
    bool FastMode = false;
    char Catalog = ' ';
    std::string_view Object;     // views hold only while the reading is handed on
    std::string_view Filter;     // the filter code as written (" V", "Cl")
    std::string_view Comments;
    reduce::Count Count;
    double Integration = 0;      // seconds; 0 when not known
    int Scale = 0;               // 1, 10 or 100; 0 when not recorded (FastMode)
    UtInstant End;               // when the integration ended
    double JdMiddle = 0;         // Julian Date (UTC) of its middle
    // Counts per second at scale 1; NaN for a count that is no number (an
    // overflow) or a rate that cannot be known (no integration or no scale).
    double Rate = std::numeric_limits<double>::quiet_NaN();

    bool HasRate() const { return !std::isnan(Rate); }
};

// SKY, SKYNEXT and SKYLAST: the names KORVELIN and MARQUEL give sky readings.
using korvelin::IsSkyName;

struct FastRun {
    std::string File;
    int Number = 0;              // 1 for the first run of its file
    long FirstLine = 0;
    CalendarDate Date;           // UT date of the first point; unknown when the file gives none
    // Per point: the UT time from midnight of `date` (past 86,400,000 after
    // the next midnight), the count and the line.
    std::vector<std::int64_t> Ms;
    std::vector<Count> Counts;
    std::vector<long> Lines;
    double Integration = 0;      // seconds, from the spacing; 0 when not known
    // Per point: how much earlier than its time its gate may have ended
    // (milliseconds), from the run's header; empty when the file does not say.
    std::vector<double> BoundMs;

    std::size_t Points() const { return Ms.size(); }
};

// The reading of point i (from 0) of a run.
Reading FastRunReading(const FastRun& run, std::size_t i);

// The UT DATE line of a SlowMode header: a new observing run begins (a
// file's first, or one appended to it, perhaps by another observer).
struct HeaderSeen {
    std::string_view File;
    long Line = 0;
    std::string_view Telescope, Observer;
};

class NightSink {
public:
    virtual ~NightSink() = default;
    virtual void OnReading(const Reading&) {}
    virtual void OnRun(const FastRun&) {}
    virtual void OnHeader(const HeaderSeen&) {}
};

// How the files are read.
struct NightReading {
    // Stop at the first line refused; otherwise each refused line is told
    // to `badLine` and the lines after it are read on.
    bool Strict = true;
    std::function<void(const std::string&)> BadLine;   // "FILE:LINE: expected ..."
    std::function<void(const std::string&)> Note;      // a file given twice, read once
    // Told the span of the record readings' times as the files are read
    // ahead, on the reading threads (ReadAhead::TellTimes).
    std::function<void(double firstJd, double lastJd)> TimesAhead;
};

// Reads the files in order. False with "FILE:LINE: expected ..." (or why a
// file could not be read) in `error` at the first line refused when strict,
// or at a file that cannot be read; what came before it has been handed
// on. A file given again (by any name) is read only the first time.
bool ReadNight(const std::vector<std::string>& files, NightSink& sink, const NightReading& how, std::string& error);
// Strict.
bool ReadNight(const std::vector<std::string>& files, NightSink& sink, std::string& error);

}  // namespace reduce
