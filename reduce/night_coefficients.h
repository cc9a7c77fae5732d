// The night's transformation and all-sky magnitudes from the readings of
// stars outside the differential sequences, each taken above the atmosphere
// with the extinction of its band (the night's fit where there is one, else
// the star list's k'; k'' as the star list holds it).
#pragma once

#include <string>
#include <vector>

#include "reduce/night_extinction.h"
#include "reduce/star_readings.h"
#include "reduce/transformation_fit.h"

namespace reduce {

// The mean outside-atmosphere magnitude of each star of the readings in
// each band, by star in the order first read.
struct StarAboveAir {
    const astro::Star* Star = nullptr;
    std::optional<double> M0[astro::BandCount];
    int Readings[astro::BandCount] = {};
    double Airmass[astro::BandCount] = {};   // the mean of its readings
};
std::vector<StarAboveAir> TakenAboveAtmosphere(const std::vector<StarReading>& readings,
                                                  const astro::SkyFile& stars,
                                                  const std::vector<BandExtinction>& night);

std::vector<StandardStar> AsStandards(const std::vector<StarAboveAir>& stars);

// The transformation of the night from its standards. Each coefficient's
// error takes, beside the scatter of the standards about its line, what
// the error of the night's k' moves it by: the standards are read at their
// own airmasses, and where those go with their colours an error in k'
// tilts the line, unseen in its residuals.
TransformationFit NightTransformation(const std::vector<StarReading>& standards, const astro::SkyFile& stars,
                                      const std::vector<BandExtinction>& night);

// What --transformation prints: each coefficient with its error and zero
// point, the residual of each standard, the refusals, and the lines for the
// star list.
std::string DescribeTransformation(const TransformationFit& fit);

// What --all-sky prints: V (and B-V, B where both were read) of each star.
std::string DescribeAllSky(const TransformationFit& fit, const std::vector<StarAboveAir>& stars);

}  // namespace reduce
