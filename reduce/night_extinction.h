// The night's extinction from its own reduction: every comparison reading
// of the reduced sequences (each reading once, though two sequences share
// it) and every reading of a standard star, with its airmass and catalogue
// colour, fitted filter by filter.
#pragma once

#include <string>
#include <vector>

#include "astro/sky_file.h"
#include "reduce/extinction_fit.h"
#include "reduce/pep_reduction.h"
#include "reduce/star_readings.h"

namespace reduce {

struct BandExtinction {
    astro::Band Band = astro::Band::V;
    std::vector<ExtinctionPoint> Points;
    ExtinctionFit Fit;
};

// k'' is held at the star list's EXTINCTION2_x where the colours cannot
// give it.
std::vector<BandExtinction> NightExtinction(const Reduction& reduction, const std::vector<StarReading>& standards,
                                            const astro::SkyFile& stars);

// The colour index the second-order term of a band takes: B-V in every
// band, as the star list's EXTINCTION2_x has it.
std::optional<double> ColourFor(const astro::Star& star, astro::Band band);

// The star list with the fitted k' of each band that has a fit, and k''
// where the fit gave it; the notes say what was replaced.
std::vector<std::string> UseNightExtinction(const std::vector<BandExtinction>& bands, astro::SkyFile& stars);

// What --extinction prints: per filter the fit, its range and rms, the
// points left out, or why there is no fit.
std::string DescribeExtinction(const std::vector<BandExtinction>& bands);

}  // namespace reduce
