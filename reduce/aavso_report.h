// The AAVSO Extended Format report of a night's reduced sequences: the six
// parameter lines, a comment line naming the fields, and one observation
// line per variable and filter, written as the sequences come.
#pragma once

#include <optional>
#include <string>

#include "reduce/pep_reduction.h"

namespace reduce {

struct ReportSettings {
    std::string Obscode;
    std::string Software;        // program name and version
    bool Heliocentric = false;   // DATE as HJD
    bool Barycentric = false;    // BJD_TDB in the notes (the format's DATE has no BJD)
};

// The report's first lines, with the delimiter chosen so that no star name
// or chart of the star list holds it. Nothing (with the reason) when no
// report can be made.
struct ReportStart {
    std::string Text;
    char Delimiter = ',';
};
std::optional<ReportStart> AavsoReportStart(const astro::SkyFile& stars, const ReportSettings& settings,
                                            std::string& error);
// One observation line, with its line end.
std::string AavsoReportLine(const SequenceResult& s, const ReportSettings& settings, char delimiter);
// What AavsoReportLine reads of a sequence, without its visits and values:
// for a line made elsewhere.
SequenceResult ReportedPart(const SequenceResult& s);

// The whole report text of a night reduced at once (its sequences' stars
// must be those of `stars`). Nothing (with the reason) when it cannot be made.
std::optional<std::string> AavsoReport(const Reduction& reduction, const astro::SkyFile& stars,
                                       const ReportSettings& settings, std::string& error);

}  // namespace reduce
