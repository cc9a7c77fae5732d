// The report's lines. Every field is checked against the limits of the
// format: names are cut to their widths, and the delimiter is one that no
// field holds.
#include "reduce/aavso_report.h"

#include <charconv>
#include <vector>

#include "astro/barycentric.h"
#include "formats/numbers.h"

namespace reduce {

namespace {

std::string Fixed(double value, int decimals) { return formats::FixedText(value, decimals); }

std::string Cut(std::string text, std::size_t width) {
    if (text.size() > width) text.resize(width);
    return text.empty() ? "na" : text;
}

std::vector<std::string> Fields(const SequenceResult& s, const ReportSettings& settings) {
    double date = settings.heliocentric ? astro::HeliocentricJulianDate(s.jd, s.variable->position) : s.jd;
    std::string notes;
    if (settings.barycentric)
        notes = "BJD_TDB " + Fixed(astro::BarycentricJulianDateTdb(s.jd, s.variable->position), 6);
    if (s.checkMagnitude) {
        if (!notes.empty()) notes += "; ";
        notes += "check " + Fixed(*s.checkMagnitude, 3);
        if (s.checkCatalogue) {
            double residual = *s.checkResidual;
            notes += " (catalogue " + Fixed(*s.checkCatalogue, 3) + ", residual " + (residual < 0 ? "" : "+") +
                     Fixed(residual, 3) + ")";
        }
    }
    if (notes.empty()) notes = "na";
    std::string chart = !s.comparison->chart.empty() ? s.comparison->chart : s.variable->chart;
    return {
        Cut(s.variable->name, 30),
        Fixed(date, 5),
        Fixed(s.magnitude, 3),
        s.error ? Fixed(*s.error, 3) : "na",
        std::string(1, astro::BandLetter(s.band)),
        s.transformed ? "YES" : "NO",
        "STD",
        Cut(s.comparison->name, 20),
        Fixed(s.comparisonInstrumental, 3),
        s.check && s.checkInstrumental ? Cut(s.check->name, 20) : "na",
        s.checkInstrumental ? Fixed(*s.checkInstrumental, 3) : "na",
        Fixed(s.airmass, 3),
        s.group <= 99999 ? std::to_string(s.group) : "na",   // the format allows five characters
        Cut(chart, 20),
        Cut(notes, 100),
    };
}

}  // namespace

std::optional<ReportStart> AavsoReportStart(const astro::SkyFile& stars, const ReportSettings& settings,
                                            std::string& error) {
    if (settings.obscode.empty()) {
        error = "the star list gives no OBSCODE, which the report needs";
        return std::nullopt;
    }
    // The delimiter may appear in no field; only the names and the chart can
    // hold one (the numbers and notes are made here).
    bool used[4] = {};
    const char candidates[4] = {',', ';', '|', '!'};
    for (const astro::Star& star : stars.stars)
        for (int c = 0; c < 4; ++c)
            used[c] |= star.name.find(candidates[c]) != std::string::npos ||
                       star.chart.find(candidates[c]) != std::string::npos;
    char delimiter = 0;
    for (int c = 3; c >= 0; --c)
        if (!used[c]) delimiter = candidates[c];
    if (!delimiter) {
        error = "every delimiter the format allows (, ; | !) appears in a star name or chart";
        return std::nullopt;
    }
    std::string d(1, delimiter);
    ReportStart start;
    start.delimiter = delimiter;
    start.text = "#TYPE=EXTENDED\n#OBSCODE=" + settings.obscode + "\n#SOFTWARE=" + Cut(settings.software, 255) +
                 "\n#DELIM=" + d + "\n#DATE=" + (settings.heliocentric ? "HJD" : "JD") + "\n#OBSTYPE=PEP\n";
    start.text += "#STARID" + d + "DATE" + d + "MAGNITUDE" + d + "MAGERR" + d + "FILTER" + d + "TRANS" + d + "MTYPE" +
                  d + "CNAME" + d + "CMAG" + d + "KNAME" + d + "KMAG" + d + "AMASS" + d + "GROUP" + d + "CHART" + d +
                  "NOTES\n";
    return start;
}

std::string AavsoReportLine(const SequenceResult& s, const ReportSettings& settings, char delimiter) {
    std::vector<std::string> fields = Fields(s, settings);
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += delimiter;
        line += fields[i];
    }
    line += '\n';
    return line;
}

std::optional<std::string> AavsoReport(const Reduction& reduction, const astro::SkyFile& stars,
                                       const ReportSettings& settings, std::string& error) {
    std::optional<ReportStart> start = AavsoReportStart(stars, settings, error);
    if (!start) return std::nullopt;
    if (reduction.sequences.empty()) {
        error = "no sequence could be reduced, so there is no report";
        return std::nullopt;
    }
    std::string text = std::move(start->text);
    for (const SequenceResult& s : reduction.sequences) text += AavsoReportLine(s, settings, start->delimiter);
    return text;
}

}  // namespace reduce
