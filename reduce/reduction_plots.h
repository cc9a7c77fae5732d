// Pictures that show how a reduction came about: the Bouguer line of each
// filter (the readings of the comparisons and standards, each less its own
// zero, against airmass, with the fitted line and the points left out),
// and the differential values of each sequence against time (v-c and k-c
// with their errors, and the check's catalogue difference as a line).
#pragma once

#include <string>
#include <vector>

#include "reduce/night_extinction.h"
#include "reduce/pep_reduction.h"
#include "reduce/picture.h"

namespace reduce {

bool DrawBouguerLines(const std::vector<BandExtinction>& bands, const PictureStyle& style, const std::string& path,
                      std::string& error);

bool DrawDifferentials(const Reduction& reduction, const PictureStyle& style, const std::string& path,
                       std::string& error);

}  // namespace reduce
