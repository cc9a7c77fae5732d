// The table of a reduction for the observer to audit (--visits): one CSV
// row per star visit of every reduced sequence, in time order within the
// sequence, and one per reading of a standard star, with every number the
// reduction took from it or gave it.
#pragma once

#include <string>
#include <vector>

#include "reduce/pep_reduction.h"
#include "reduce/star_readings.h"

namespace reduce {

// The standards' readings point into the log, which must still be there.
std::string VisitTable(const Reduction& reduction, const VisitLog& log, const std::vector<StarReading>& standards);

}  // namespace reduce
