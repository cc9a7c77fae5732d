// The AAVSO Extended Format report of a night's reduced sequences: the six
// parameter lines, a comment line naming the fields, and one observation
// line per variable and filter.
#pragma once

#include <optional>
#include <string>

#include "reduce/pep_reduction.h"

namespace reduce {

struct ReportSettings {
    std::string obscode;
    std::string software;        // program name and version
    bool heliocentric = false;   // DATE as HJD
    bool barycentric = false;    // BJD_TDB in the notes (the format's DATE has no BJD)
};

// The whole report text. Nothing (with the reason) when it cannot be made.
std::optional<std::string> AavsoReport(const Reduction& reduction, const ReportSettings& settings,
                                       std::string& error);

}  // namespace reduce
