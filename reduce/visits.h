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
    double Jd = 0;               // mean of the middles of its integrations
    double Rate = 0;             // mean counts per second at scale 1 of the usable ones
    // Integration times scale of its usable readings, together: the
    // Poisson variance of its rate is rate / exposure.
    double Exposure = 0;
    std::uint32_t Object = 0;    // index into VisitNames::Objects
    std::uint32_t FirstLine = 0;
    std::uint32_t LastLine = 0;
    std::uint16_t File = 0;      // index into VisitNames::Files
    std::uint16_t Filter = 0;    // index into VisitNames::Filters
    std::uint16_t Readings = 0;  // integrations, usable or not
    std::uint16_t UsableReadings = 0;    // integrations in the mean
    std::uint32_t LeftOutLine = 0;   // the first integration left out; 0 when none
    bool LeftOutOverflow = false;    // that one overflowed the counter (else: no integration time)
    char Catalog = ' ';
    // The airmass of its star at Jd when it was worked out before the
    // reduction; 0 when it was not (a sky reading, a star not in the list).
    double StarAirmass = 0;

    bool Usable() const { return UsableReadings > 0; }
};

// Where the night's runs of observing end: a new file, a header appended
// to a file (another observer, another telescope, another night), or a gap
// longer than the setting.
struct VisitBreak {
    enum class Kind { File, Header, Gap };
    Kind Kind = Kind::File;
    std::uint16_t File = 0;
    long Line = 0;               // of the header, or of the first reading after the gap
    double GapMinutes = 0;
    std::string Observer, Telescope;   // of a header
};

// The names the visits' indices stand for; they only grow.
struct VisitNames {
    std::vector<std::string> Objects;
    std::vector<bool> ObjectIsSky;
    std::vector<std::string> Filters;   // filter codes without blanks
    std::vector<std::string> Files;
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
    VisitNames Names;
    std::vector<Visit> Visits;
    std::vector<std::pair<std::size_t, VisitBreak>> Breaks;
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
    const VisitNames& Names() const { return log_.Names; }

private:
    struct Open {
        bool Active = false;
        reduce::Visit Visit;
        double JdSum = 0, RateSum = 0;
    };
    struct Collector : VisitSink {
        explicit Collector(VisitLog& l) : Log(l) {}
        void OnVisit(const Visit& v) override { Log.Visits.push_back(v); }
        void OnBreak(const VisitBreak& b) override { Log.Breaks.emplace_back(Log.Visits.size(), b); }
        VisitLog& Log;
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

// The part a star visit plays in its sequence.
enum class VisitRole : std::uint8_t { Variable, Comparison, Check };

// A star visit reduced. For the variable and the check the value is the
// differential magnitude against the comparison after every step:
//   Value = Differential - Extinction - SecondOrder + Transformation
// and the standard magnitude is the comparison's catalogue value plus it.
struct ReducedVisit {
    VisitRole Role = VisitRole::Variable;
    const astro::Star* Star = nullptr;
    astro::Band Band = astro::Band::V;
    std::uint16_t File = 0;      // index into VisitNames::Files
    std::uint32_t FirstLine = 0, LastLine = 0;
    double Jd = 0;               // mean time (JD, UTC)
    double Airmass = 0;          // of the star at jd
    double Rate = 0;             // counts per second at scale 1
    double Sky = 0;              // the sky taken off, per second at scale 1
    bool OwnSky = true;          // from the star's own sky readings (else: the sky beside others)
    double Instrumental = 0;     // -2.5 log10(rate - sky)
    double Error = 0;            // of the instrumental magnitude, from the counts
    // The variable and the check only:
    double Comparison = 0;       // the comparison's instrumental magnitude interpolated to jd
    double ComparisonAirmass = 0;
    double Differential = 0;     // instrumental - comparison
    double Extinction = 0;       // k' (X - Xc)
    double SecondOrder = 0;      // k'' ((B-V) X - (B-V)c Xc)
    double Transformation = 0;   // the step to the standard system; 0 untransformed
    double Value = 0;
};

}  // namespace reduce
