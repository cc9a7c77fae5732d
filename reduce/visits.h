// Visits: the integrations of one object through one filter taken one after
// the other (an interval, or several in a row) are one reading of that star
// for the reduction, at the mean of their times with the mean of their rates.
// A visit ends when the next reading through that filter is of another
// object (a sky reading included) or the file ends; readings through other
// filters in between do not end it, so an observing list that takes each
// object through U, B and V still gives one visit per star and filter.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "reduce/night_reader.h"

namespace reduce {

struct Visit {
    double jd = 0;               // mean of the middles of its integrations
    double rate = 0;             // mean counts per second at scale 1
    std::uint32_t object = 0;    // index into VisitLog::objects
    std::uint32_t firstLine = 0, lastLine = 0;
    // A line whose count cannot be used (an overflow, or no integration
    // time); 0 when every count is good.
    std::uint32_t badLine = 0;
    std::uint16_t file = 0;      // index into VisitLog::files
    std::uint16_t filter = 0;    // index into VisitLog::filters
    std::uint32_t readings = 0;
    char catalog = ' ';
    bool overflow = false;       // badLine holds an overflowed count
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
};

}  // namespace reduce
