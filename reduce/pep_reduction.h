// A night's visits reduced to the variables' standard magnitudes, as they
// come.
//
// Sequences. Through each filter, in time order, the visits of a variable
// and its comparison and check stars (C V C V C V C K C, sky readings
// between) make a sequence. A star's part comes from its ROLE in the star
// list; without one, catalog letter V makes it the variable and C the
// comparison, or the check when the sequence's other C star is named the
// comparison. A sequence ends at a visit of any other star, at a header, at
// a gap longer than the setting and at the end of a file, and a variable
// visit after the check star's starts the next sequence of that variable
// (which takes the comparison and sky readings just before it too).
// A visit through a filter that is not U, B, V, R or I is not reduced.
//
// Sky. A sky reading belongs to a star: SKYLAST to the star visit before
// it, SKYNEXT to the one after it, SKY to the one before it (the one after
// it when none is before). Each star visit takes its own star's sky,
// interpolated in time between that star's sky readings around it (or the
// one there is); a star with no sky reading of its own in the sequence
// takes the sky readings around it whichever star they belong to, and the
// reduction says so.
//
// Each variable (and check) visit takes the comparison interpolated between
// the comparison visits before and after it, then the first- and second-
// order extinction by the airmasses and the catalogue colours. A variable
// visit with no comparison visit on one side (where a header or a gap cut
// the sequence) is left out, and the sequence is refused only when none is
// left. Sequences
// of one variable through different filters that overlap in time are one
// set (the report's GROUP): with B and V both there and epsilon and mu
// given, the colour comes from the observed b and v; with V alone, from the
// catalogue. The check is reduced exactly as the variable, so its residual
// against the catalogue tests the night.
//
// Only the open sequences are held: memory does not grow with the night,
// only with the longest sequence (one without a check star runs on to the
// next break).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "astro/sky_file.h"
#include "reduce/pep_steps.h"
#include "reduce/visits.h"

namespace reduce {


struct SequenceResult {
    const astro::Star* Variable = nullptr;
    const astro::Star* Comparison = nullptr;
    const astro::Star* Check = nullptr;    // none when no check value was had
    astro::Band Band = astro::Band::V;
    int Group = 0;                         // the set, from 1
    std::string Where;                     // "DEL CEP in V, FILE lines 5-15"

    // The variable: each visit's moment and standard magnitude.
    std::vector<TimedValue> Values;
    double Jd = 0;                         // mean of the variable visits
    double Magnitude = 0;
    std::optional<double> Error;           // the quoted error of the magnitude (magnitude_errors.h)
    std::optional<double> Scatter;         // the values' sample standard deviation
    double PhotonError = 0;                // of the magnitude, from the counts alone
    double Airmass = 0;                    // of the variable at jd
    bool Transformed = false;
    bool ExtinctionKnown = false;          // a coefficient for the band was given
    double ComparisonInstrumental = 0;     // mean instrumental magnitude of its visits
    // The check, reduced as the variable.
    std::vector<TimedValue> CheckValues;
    std::optional<double> CheckInstrumental;
    std::optional<double> CheckMagnitude;
    std::optional<double> CheckCatalogue;
    std::optional<double> CheckResidual;   // magnitude less catalogue
    // Every star visit of the sequence, in time order.
    std::vector<ReducedVisit> Visits;
};

// What the reduction hands on as it goes.
class ReductionSink {
public:
    virtual ~ReductionSink() = default;
    virtual void OnSequence(const SequenceResult&) {}
    virtual void OnRefusal(const std::string&) {}   // a sequence not reduced, or a star not in the list
    virtual void OnNote(const std::string&) {}      // what was left aside or done otherwise, without harm
    virtual void OnWarning(const std::string&) {}   // what a reviewer would question
};

// The airmass of a star at a moment; nothing below the horizon.
using AirmassOf = std::function<std::optional<double>(const astro::Star&, double jd)>;
// From the site of the star list, by Young's formula or the one given.
// Airmasses of one site on several threads share `hours`, so that each
// hour's frame is made once.
AirmassOf SiteAirmass(const astro::Site& site, astro::AirmassFormula formula = astro::AirmassFormula::Young,
                      std::shared_ptr<astro::HourFrames> hours = nullptr);

struct ReductionSettings {
    double GapMinutes = DefaultGapMinutes;   // a sequence spanning more is questioned
    double LargestAirmass = 3;               // a result above it is questioned
};

// The streaming reduction: a VisitSink fed by a VisitBuilder.
class NightReducer : public VisitSink {
public:
    NightReducer(const VisitNames& names, const astro::SkyFile& stars, AirmassOf airmass, ReductionSink& out,
                 ReductionSettings settings = {});
    ~NightReducer() override;
    void OnVisit(const Visit& v) override;
    void OnBreak(const VisitBreak& b) override;
    // Reduces what is still open; call once the VisitBuilder has finished.
    void Finish();

private:
    class State;
    std::unique_ptr<State> state_;
};

// The whole night at once, collected.
struct Reduction {
    std::vector<SequenceResult> Sequences;   // in the order of their sets
    std::vector<std::string> Refusals;
    std::vector<std::string> Notes;
    std::vector<std::string> Warnings;
};
class ReductionCollector : public ReductionSink {
public:
    void OnSequence(const SequenceResult& s) override { Reduction.Sequences.push_back(s); }
    void OnRefusal(const std::string& t) override { Reduction.Refusals.push_back(t); }
    void OnNote(const std::string& t) override { Reduction.Notes.push_back(t); }
    void OnWarning(const std::string& t) override { Reduction.Warnings.push_back(t); }
    reduce::Reduction Reduction;
};
Reduction ReduceNight(const VisitLog& log, const astro::SkyFile& stars, const AirmassOf& airmass,
                      ReductionSettings settings = {});
// A night held whole, reduced into a sink as if it streamed.
void ReduceNight(const VisitLog& log, const astro::SkyFile& stars, const AirmassOf& airmass, ReductionSink& out,
                 ReductionSettings settings = {});

// Band of a filter code ("V", "B"); nothing for another filter.
std::optional<astro::Band> BandOfFilter(std::string_view code);

}  // namespace reduce
