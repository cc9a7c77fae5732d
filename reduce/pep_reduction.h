// A night's visits reduced to the variables' standard magnitudes.
//
// Sequences. Through each filter, in time order, the visits of a variable
// and its comparison and check stars (C V C V C V C K C, sky readings
// between) make a sequence. A star's part comes from its ROLE in the star
// list; without one, catalog letter V makes it the variable and C the
// comparison, or the check when the sequence's other C star is named the
// comparison. A sequence ends at a visit of any other star, and a variable
// visit after the check star's starts the next sequence of that variable.
// A visit through a filter that is not U, B, V, R or I is not reduced.
//
// Each variable (and check) visit takes the comparison interpolated between
// the comparison visits before and after it, and each star visit the sky
// interpolated between the sky visits around it (or the one there is),
// looking no further than the visits of other stars. Sequences of one
// variable through different filters that overlap in time are one set (the
// report's GROUP): with B and V both there and epsilon and mu given, the
// colour comes from the observed b and v; with V alone, from the catalogue.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/astro/sky_file.h"
#include "reduce/pep_steps.h"
#include "reduce/visits.h"

namespace reduce {

namespace astro = platform::astro;

// A star visit of a sequence as the reduction took it.
struct VisitRow {
    enum class Part : char { Variable = 'V', Comparison = 'C', Check = 'K' };
    Part part = Part::Variable;
    const Visit* visit = nullptr;          // its file and lines
    double jd = 0;
    double airmass = 0;
    double rate = 0, sky = 0;              // per second at scale 1: the star's and the sky taken off
    double instrumental = 0;               // -2.5 log10 of the net rate
    double error = 0;                      // of the instrumental magnitude, from the counts
    std::optional<double> differential;    // v-c or k-c, before extinction
    double extinctionTerm = 0;             // taken off the differential value
};

struct SequenceResult {
    const astro::Star* variable = nullptr;
    const astro::Star* comparison = nullptr;
    const astro::Star* check = nullptr;    // none when no check star was taken
    astro::Band band = astro::Band::V;
    int group = 0;                         // the set, from 1

    // The variable: each visit's moment and its magnitude (the comparison's
    // standard magnitude plus the differential value after every step;
    // while the night is reduced, the differential value alone).
    std::vector<TimedValue> values;
    double jd = 0;                         // mean of the variable visits
    double magnitude = 0;
    std::optional<double> error;           // the quoted error of the magnitude (magnitude_errors.h)
    std::optional<double> scatter;         // the values' sample standard deviation
    double photonError = 0;                // of the magnitude, from the counts alone
    double airmass = 0;                    // of the variable at jd
    bool transformed = false;
    bool extinctionKnown = false;          // a coefficient for the band was given
    double comparisonInstrumental = 0;     // mean instrumental magnitude of its visits
    std::vector<VisitRow> rows;            // its star visits in time order, when asked for
    // The check, reduced without extinction or transformation.
    std::vector<TimedValue> checkValues;
    std::optional<double> checkInstrumental;
    std::optional<double> checkMagnitude;
    std::optional<double> checkCatalogue;
};

struct Reduction {
    std::vector<SequenceResult> sequences;   // in the order they began
    std::vector<std::string> refusals;       // each a sequence not reduced, or a star not in the list
    std::vector<std::string> notes;          // what was left aside without harm
};

// The airmass of a star at a moment; nothing below the horizon.
using AirmassOf = std::function<std::optional<double>(const astro::Star&, double jd)>;
// From the site of the star list, by Young's formula or the one given.
AirmassOf SiteAirmass(const astro::Site& site, astro::AirmassFormula formula = astro::AirmassFormula::Young);

// With `rows`, each sequence keeps its visit rows (for the table of visits
// and the night's extinction); they point into the log, which must outlast
// them.
Reduction ReduceNight(const VisitLog& log, const astro::SkyFile& stars, const AirmassOf& airmass, bool rows = true);

// Band of a filter code ("V", "B"); nothing for another filter.
std::optional<astro::Band> BandOfFilter(std::string_view code);

}  // namespace reduce
