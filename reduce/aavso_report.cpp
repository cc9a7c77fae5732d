// The report's lines. Every field is checked against the limits of the
// format: names are cut to their widths, and the delimiter is one that no
// field holds.
#include "reduce/aavso_report.h"

#include <string_view>

#include "astro/barycentric.h"
#include "formats/numbers.h"
#include "reduce/fixed_append.h"

namespace reduce {

namespace {

// Builds the report as plain text from sequences that are already reduced. AavsoReportStart makes
// the head and picks the delimiter, and AavsoReportLine must then be given that same delimiter for
// each sequence; AavsoReport does both in that order. The functions share no state: the small
// helpers append to the line they are given, and a report that cannot be made comes back as an
// empty optional with the reason in `error`. A value that is absent is written as "na", so the
// number of fields in a line stays the same.
std::string Cut(std::string text, std::size_t width) {
    if (text.size() > width) text.resize(width);
    return text.empty() ? "na" : text;
}

// A field cut to its width, "na" when empty.
void PutCut(std::string& line, std::string_view text, std::size_t width) {
    // substr stops at the end of a shorter text, so a 12-character name under a width of 30 goes
    // in whole.
    if (text.empty()) line += "na";
    else line.append(text.substr(0, width));
}

// The NOTES field: BJD_TDB when asked for, and the check's value.
void PutNotes(std::string& line, const SequenceResult& s, const ReportSettings& settings) {
    // The field is appended to a line that already holds the others, so its start is kept: both
    // the test for "na" and the limit of 100 characters count from here.
    std::size_t from = line.size();
    if (settings.Barycentric) {
        line += "BJD_TDB ";
        // Worked out from the sequence's plain Jd, whether or not the DATE field is heliocentric.
        AppendFixed(line, astro::BarycentricJulianDateTdb(s.Jd, s.Variable->Position), 6);
    }
    if (s.CheckMagnitude) {
        // The separator is wanted only when the BJD_TDB part came first.
        if (line.size() > from) line += "; ";
        line += "check ";
        AppendFixed(line, *s.CheckMagnitude, 3);
        if (s.CheckCatalogue) {
            // Read without a test: whoever fills the sequence must set CheckResidual whenever
            // CheckCatalogue is set.
            double residual = *s.CheckResidual;
            line += " (catalogue ";
            AppendFixed(line, *s.CheckCatalogue, 3);
            // Zero and positive residuals get a plus here, as in +0.012; a negative one brings its
            // own minus sign.
            line += residual < 0 ? ", residual " : ", residual +";
            AppendFixed(line, residual, 3);
            line += ')';
        }
    }
    if (line.size() == from) line += "na";
    else if (line.size() - from > 100) line.resize(from + 100);
}

}  // namespace

// Looks through the whole star list, not just the stars that were observed, so the head can be
// written before any sequence is reduced.
std::optional<ReportStart> AavsoReportStart(const astro::SkyFile& stars, const ReportSettings& settings,
                                            std::string& error) {
    if (settings.Obscode.empty()) {
        error = "the star list gives no OBSCODE, which the report needs";
        return std::nullopt;
    }
    // The delimiter may appear in no field; only the names and the chart can
    // hold one (the numbers and notes are made here).
    bool used[4] = {};
    const char candidates[4] = {',', ';', '|', '!'};
    for (const astro::Star& star : stars.Stars)
        for (int c = 0; c < 4; ++c)
            used[c] |= star.Name.find(candidates[c]) != std::string::npos ||
                       star.Chart.find(candidates[c]) != std::string::npos;
    char delimiter = 0;
    // Runs backwards so that the earliest unused candidate is the one left: a comma if possible,
    // and with a star named "A,B" the semicolon.
    for (int c = 3; c >= 0; --c)
        if (!used[c]) delimiter = candidates[c];
    if (!delimiter) {
        error = "every delimiter the format allows (, ; | !) appears in a star name or chart";
        return std::nullopt;
    }
    // A string and not a char: adding a char to a literal such as "#STARID" would move a pointer
    // instead of joining text.
    std::string d(1, delimiter);
    ReportStart start;
    start.Delimiter = delimiter;
    // HJD or JD here must agree with the date AavsoReportLine writes, so both need the same
    // settings.
    start.Text = "#TYPE=EXTENDED\n#OBSCODE=" + settings.Obscode + "\n#SOFTWARE=" + Cut(settings.Software, 255) +
                 "\n#DELIM=" + d + "\n#DATE=" + (settings.Heliocentric ? "HJD" : "JD") + "\n#OBSTYPE=PEP\n";
    // These 15 names stand in the order in which AavsoReportLine appends its fields; change the
    // two together.
    start.Text += "#STARID" + d + "DATE" + d + "MAGNITUDE" + d + "MAGERR" + d + "FILTER" + d + "TRANS" + d + "MTYPE" +
                  d + "CNAME" + d + "CMAG" + d + "KNAME" + d + "KMAG" + d + "AMASS" + d + "GROUP" + d + "CHART" + d +
                  "NOTES\n";
    return start;
}

// Copies member by member. A member that AavsoReportLine or PutNotes newly reads must be added
// here too, or lines made from the part would show its default value.
SequenceResult ReportedPart(const SequenceResult& s) {
    SequenceResult part;
    part.Variable = s.Variable;
    part.Comparison = s.Comparison;
    part.Check = s.Check;
    part.Band = s.Band;
    part.Group = s.Group;
    part.Jd = s.Jd;
    part.Magnitude = s.Magnitude;
    part.Error = s.Error;
    part.Airmass = s.Airmass;
    part.Transformed = s.Transformed;
    part.ComparisonInstrumental = s.ComparisonInstrumental;
    part.CheckInstrumental = s.CheckInstrumental;
    part.CheckMagnitude = s.CheckMagnitude;
    part.CheckCatalogue = s.CheckCatalogue;
    part.CheckResidual = s.CheckResidual;
    return part;
}

std::string AavsoReportLine(const SequenceResult& s, const ReportSettings& settings, char delimiter) {
    std::string line;
    line.reserve(160);
    auto next = [&] { line += delimiter; };
    PutCut(line, s.Variable->Name, 30);
    next();
    // The heliocentric correction depends on the direction of the star, hence the variable's
    // position.
    AppendFixed(line, settings.Heliocentric ? astro::HeliocentricJulianDate(s.Jd, s.Variable->Position) : s.Jd, 5);
    next();
    AppendFixed(line, s.Magnitude, 3);
    next();
    if (s.Error) AppendFixed(line, *s.Error, 3);
    else line += "na";
    next();
    line += astro::BandLetter(s.Band);
    next();
    line += s.Transformed ? "YES" : "NO";
    next();
    line += "STD";
    next();
    PutCut(line, s.Comparison->Name, 20);
    next();
    AppendFixed(line, s.ComparisonInstrumental, 3);
    next();
    // The check's name needs its magnitude as well, so a name never stands beside an "na"
    // magnitude.
    if (s.Check && s.CheckInstrumental) PutCut(line, s.Check->Name, 20);
    else line += "na";
    next();
    if (s.CheckInstrumental) AppendFixed(line, *s.CheckInstrumental, 3);
    else line += "na";
    next();
    AppendFixed(line, s.Airmass, 3);
    next();
    if (s.Group <= 99999) line += std::to_string(s.Group);   // the format allows five characters
    else line += "na";
    next();
    // The comparison's chart comes first, then the variable's; with neither, PutCut writes "na".
    PutCut(line, !s.Comparison->Chart.empty() ? s.Comparison->Chart : s.Variable->Chart, 20);
    next();
    PutNotes(line, s, settings);
    line += '\n';
    return line;
}

std::optional<std::string> AavsoReport(const Reduction& reduction, const astro::SkyFile& stars,
                                       const ReportSettings& settings, std::string& error) {
    // Done before the sequences are looked at, so a missing OBSCODE is the reason given even when
    // there are no sequences either.
    std::optional<ReportStart> start = AavsoReportStart(stars, settings, error);
    if (!start) return std::nullopt;
    if (reduction.Sequences.empty()) {
        error = "no sequence could be reduced, so there is no report";
        return std::nullopt;
    }
    // Only the text is moved out; the delimiter in `start` is still good for the loop below.
    std::string text = std::move(start->Text);
    for (const SequenceResult& s : reduction.Sequences) text += AavsoReportLine(s, settings, start->Delimiter);
    return text;
}

}  // namespace reduce
