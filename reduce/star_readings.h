// Every visit of a star of the list outside the differential sequences (the
// standard stars, and any star for all-sky magnitudes), reduced to its own
// instrumental magnitude: the sky taken off is the star's own sky readings
// (a sky reading belongs to a star as in the sequences) nearest before and
// after it in its filter, interpolated in time, but none further off than
// FarthestSky; without one of its own, the nearest sky readings of others,
// with a note.
#pragma once

#include <string>
#include <vector>

#include "astro/sky_file.h"
#include "reduce/pep_reduction.h"
#include "reduce/visits.h"

namespace reduce {

constexpr double FarthestSky = 30.0 / 1440;   // days

struct StarReading {
    const astro::Star* Star = nullptr;
    astro::Band Band = astro::Band::V;
    const reduce::Visit* Visit = nullptr;
    double Jd = 0;
    double Airmass = 0;
    double Instrumental = 0;
    double Error = 0;        // from the counts
};

struct StarReadings {
    std::vector<StarReading> Readings;
    std::vector<std::string> Notes;   // visits that gave no magnitude, and why
};

// The visits of the stars `wanted` accepts.
StarReadings ReadStars(const VisitLog& log, const astro::SkyFile& stars, const AirmassOf& airmass,
                       const std::function<bool(const astro::Star&)>& wanted);

}  // namespace reduce
