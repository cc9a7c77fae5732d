// Visits: the integrations of one object through one filter taken one after
// the other (an interval, or several in a row) are one reading of that star
// for the reduction, at the mean of their times with the mean of their rates.
// A visit ends when the next reading through that filter is of another
// object (a sky reading included), at a header, at a gap in the night, or
// when the file ends; readings through other filters in between do not end
// it, so an observing list that takes each object through U, B and V still
// gives one visit per star and filter. An integration whose count cannot be
// used (an overflow, no integration time) is left out of its visit; a visit
// of none that can be used is kept, marked, for the reduction to say so.
//
// The pipeline streams: the night reader hands each reading to the
// VisitBuilder, which hands each visit, as it ends, to a VisitSink (the
// reduction); nothing holds the night. ReducedVisit is what the reduction
// makes of a star visit: every number from the count to the standard
// magnitude, for the report, the tables and the pictures.
#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "astro/sky_file.h"
#include "reduce/night_reader.h"

namespace reduce {

struct Visit {
    double jd = 0;               // mean of the middles of its integrations
    double rate = 0;             // mean counts per second at scale 1 of the usable ones
    // Integration times scale of its usable readings, together: the
    // Poisson variance of its rate is rate / exposure.
    double exposure = 0;
    std::uint32_t object = 0;    // index into VisitNames::objects
    std::uint32_t firstLine = 0;
    std::uint32_t lastLine = 0;
    std::uint16_t file = 0;      // index into VisitNames::files
    std::uint16_t filter = 0;    // index into VisitNames::filters
    std::uint16_t readings = 0;  // integrations, usable or not
    std::uint16_t usable = 0;    // integrations in the mean
    std::uint32_t leftOutLine = 0;   // the first integration left out; 0 when none
    bool leftOutOverflow = false;    // that one overflowed the counter (else: no integration time)
    char catalog = ' ';

    bool Usable() const { return usable > 0; }
};

// Where the night's runs of observing end: a new file, a header appended
// to a file (another observer, another telescope, another night), or a gap
// longer than the setting.
struct VisitBreak {
    enum class Kind { File, Header, Gap };
    Kind kind = Kind::File;
    std::uint16_t file = 0;
    long line = 0;               // of the header, or of the first reading after the gap
    double gapMinutes = 0;
    std::string observer, telescope;   // of a header
};

// The names the visits' indices stand for; they only grow.
struct VisitNames {
    std::vector<std::string> objects;
    std::vector<bool> objectIsSky;
    std::vector<std::string> filters;   // filter codes without blanks
    std::vector<std::string> files;
};

class VisitSink {
public:
    virtual ~VisitSink() = default;
    virtual void OnVisit(const Visit&) = 0;
    virtual void OnBreak(const VisitBreak&) {}
};

// A night's visits held whole (for tests and small tools): the visits in
// the order they ended, and the breaks, each before the visit it precedes.
struct VisitLog {
    VisitNames names;
    std::vector<Visit> visits;
    std::vector<std::pair<std::size_t, VisitBreak>> breaks;
};

// The gap that ends a run of observing unless set otherwise.
inline constexpr double DefaultGapMinutes = 15;

class VisitBuilder : public NightSink {
public:
    // Collects the visits into its own log (see Finish).
    explicit VisitBuilder(double gapMinutes = DefaultGapMinutes);
    // Hands them to a sink as they end.
    VisitBuilder(VisitSink& sink, double gapMinutes = DefaultGapMinutes);

    void OnReading(const Reading& r) override;
    void OnHeader(const HeaderSeen& h) override;
    // Ends the open visits; call once all files are read. The log is
    // empty of visits when they went to a sink.
    VisitLog Finish();
    const VisitNames& Names() const { return log_.names; }

private:
    struct Open {
        bool active = false;
        Visit visit;
        double jdSum = 0, rateSum = 0;
    };
    struct Collector : VisitSink {
        explicit Collector(VisitLog& l) : log(l) {}
        void OnVisit(const Visit& v) override { log.visits.push_back(v); }
        void OnBreak(const VisitBreak& b) override { log.breaks.emplace_back(log.visits.size(), b); }
        VisitLog& log;
    };
    std::uint32_t ObjectIndex(std::string_view name);
    std::uint16_t FilterIndex(std::string_view code);
    void EndAtGap(const Reading& r);   // after a gap longer than the setting
    void Add(const Reading& r, std::uint16_t filter, std::uint32_t object);
    void Close(Open& open);
    void CloseAll();
    void Break(VisitBreak b);

    VisitLog log_;
    Collector collector_{log_};
    VisitSink& sink_;
    double gapDays_;
    std::map<std::string, std::uint32_t, std::less<>> objectIds_;
    std::map<std::string, std::uint16_t, std::less<>> filterIds_;
    std::vector<Open> open_;     // by filter index
    std::string currentFile_;
    double lastJd_ = 0;          // of the last reading of the file; 0 before its first
    std::string nextObserver_, nextTelescope_;   // of a file's first header, for its break
    std::uint32_t lastObject_ = UINT32_MAX;
    std::uint32_t otherObject_ = UINT32_MAX;   // the one found before it
    std::uint16_t lastFilter_ = UINT16_MAX;
    long namedLine_ = 0;         // the line of the last reading, whose object and filter are the last
};


// A star visit reduced. For the variable and the check the value is the
// differential magnitude against the comparison after every step:
//   value = differential - extinction - secondOrder + transformation
// and the standard magnitude is the comparison's catalogue value plus it.
struct ReducedVisit {
    enum class Role : std::uint8_t { Variable, Comparison, Check };
    Role role = Role::Variable;
    const astro::Star* star = nullptr;
    astro::Band band = astro::Band::V;
    std::uint16_t file = 0;      // index into VisitNames::files
    std::uint32_t firstLine = 0, lastLine = 0;
    double jd = 0;               // mean time (JD, UTC)
    double airmass = 0;          // of the star at jd
    double rate = 0;             // counts per second at scale 1
    double sky = 0;              // the sky taken off, per second at scale 1
    bool ownSky = true;          // from the star's own sky readings (else: the sky beside others)
    double instrumental = 0;     // -2.5 log10(rate - sky)
    double error = 0;            // of the instrumental magnitude, from the counts
    // The variable and the check only:
    double comparison = 0;       // the comparison's instrumental magnitude interpolated to jd
    double comparisonAirmass = 0;
    double differential = 0;     // instrumental - comparison
    double extinction = 0;       // k' (X - Xc)
    double secondOrder = 0;      // k'' ((B-V) X - (B-V)c Xc)
    double transformation = 0;   // the step to the standard system; 0 untransformed
    double value = 0;
};

}  // namespace reduce
