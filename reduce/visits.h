// Visits: the integrations of one object through one filter taken one after
// the other (an interval, or several in a row) are one reading of that star
// for the reduction, at the mean of their times with the mean of their rates.
// A visit ends when the next reading through that filter is of another
// object (a sky reading included) or the file ends; readings through other
// filters in between do not end it, so an observing list that takes each
// object through U, B and V still gives one visit per star and filter.
#pragma once

#include <cstdint>
#include <climits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "reduce/night_reader.h"

namespace reduce {

struct Visit {
    double jd = 0;               // mean of the middles of its integrations
    float rate = 0;              // mean counts per second at scale 1
    // Integration times scale of its usable readings, together: the
    // Poisson variance of its rate is rate / exposure.
    float exposure = 0;
    std::uint32_t object = 0;    // index into VisitLog::objects
    std::uint32_t firstLine = 0;
    std::uint16_t lines = 0;     // lastLine - firstLine
    // A line whose count cannot be used (an overflow, or no integration
    // time), as 1 + its distance from the first line; 0 when all are good.
    std::uint16_t bad = 0;
    std::uint16_t file = 0;      // index into VisitLog::files
    std::uint16_t filter = 0;    // index into VisitLog::filters
    std::uint16_t readings = 0;
    char catalog = ' ';
    bool overflow = false;       // the bad line holds an overflowed count

    std::uint32_t LastLine() const { return firstLine + lines; }
    std::uint32_t BadLine() const { return bad ? firstLine + bad - 1 : 0; }
};

struct VisitLog {
    std::vector<Visit> visits;   // in the order they ended
    std::vector<std::string> objects;
    std::vector<bool> objectIsSky;
    std::vector<std::string> filters;   // filter codes without blanks
    std::vector<std::string> files;
};

class VisitBuilder : public NightSink {
public:
    // Room for this many visits (a night's lines), so a long night's
    // visits are not copied as they grow.
    void Reserve(std::size_t visits) { log_.visits.reserve(visits); }
    void OnReading(const Reading& r) override;
    // Ends the open visits; call once all files are read.
    VisitLog Finish();

private:
    struct Open {
        bool active = false;
        Visit visit;
        double jdSum = 0, rateSum = 0;
    };
    std::uint32_t ObjectIndex(std::string_view name);
    std::uint16_t FilterIndex(std::string_view code);
    void Close(Open& open);
    void CloseAll();

    VisitLog log_;
    std::map<std::string, std::uint32_t, std::less<>> objectIds_;
    std::map<std::string, std::uint16_t, std::less<>> filterIds_;
    std::vector<Open> open_;     // by filter index
    std::string currentFile_;
    std::uint32_t lastObject_ = UINT32_MAX;
    std::uint16_t lastFilter_ = UINT16_MAX;
};

}  // namespace reduce
