/*
 * Writes a reduction as CSV text, first the visits of each sequence and then the standard stars'
 * readings. Rows of both kinds begin with the same seven fields and must fill all twenty columns
 * of the heading, so a value that does not apply is still written as an empty field.
 */
#include "reduce/visit_table.h"

#include <cmath>
#include <cstdio>

namespace reduce {

namespace {

// Puts the comma before the number, so the line must not already end in one for this field. At 4
// decimals, -0.00003 is below the limit of 0.00005 and is written 0.0000.
void Number(std::string& line, double value, int decimals) {
    char text[48];
    // A term that rounds to nothing is written 0, not -0.
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;
    // A NaN or an infinity leaves an empty field, so the columns after it keep their places.
    if (std::isfinite(value)) std::snprintf(text, sizeof text, ",%.*f", decimals, value);
    else std::snprintf(text, sizeof text, ",");
    line += text;
}

void Maybe(std::string& line, const std::optional<double>& value, int decimals) {
    if (value) Number(line, *value, decimals);
    else line += ',';
}

// A name with a comma or quote is quoted, as CSV has it.
std::string Field(const std::string& text) {
    // Quotes inside are doubled: a"b is written "a""b".
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

std::string VisitTable(const Reduction& reduction, const VisitLog& log, const std::vector<StarReading>& standards) {
    std::string text =
        "file,first_line,last_line,group,star,part,filter,jd,airmass,rate,sky,net_rate,instrumental,error,v_c,k_c,"
        "extinction,second_order,transformation,magnitude\n";
    auto start = [&](std::uint16_t file, std::uint32_t first, std::uint32_t last, int group, const std::string& star,
                     char part, astro::Band band) {
        std::string line = Field(log.Names.Files[file]) + "," + std::to_string(first) + "," + std::to_string(last) + ",";
        // Group 0 stands for no group, as the standards' rows have it, and is written empty.
        line += group ? std::to_string(group) : std::string();
        line += ',';
        line += Field(star);
        line += ',';
        line += part;
        line += ',';
        line += astro::BandLetter(band);
        return line;
    };
    for (const SequenceResult& s : reduction.Sequences) {
        // Added to a visit's Value to give the magnitude column: 7.20 and 0.35 give 7.5500. When
        // the comparison has none in this band, the column stays empty.
        std::optional<double> standard = astro::CatalogueMagnitude(*s.Comparison, s.Band);
        for (const ReducedVisit& v : s.Visits) {
            char part = v.Role == VisitRole::Variable ? 'V' : v.Role == VisitRole::Comparison ? 'C' : 'K';
            std::string line = start(v.File, v.FirstLine, v.LastLine, s.Group, v.Star->Name, part, s.Band);
            Number(line, v.Jd, 6);
            Number(line, v.Airmass, 4);
            Number(line, v.Rate, 2);
            Number(line, v.Sky, 2);
            Number(line, v.Rate - v.Sky, 2);
            Number(line, v.Instrumental, 4);
            Number(line, v.Error, 4);
            if (v.Role == VisitRole::Comparison) {
                // The six columns after the error are differential and have no meaning for the
                // comparison itself.
                line += ",,,,,,";
            } else {
                // The one Differential goes under v_c for the variable and under k_c otherwise,
                // with the other column left empty.
                if (v.Role == VisitRole::Variable) Number(line, v.Differential, 4), line += ',';
                else line += ',', Number(line, v.Differential, 4);
                Number(line, v.Extinction, 4);
                Number(line, v.SecondOrder, 4);
                Number(line, v.Transformation, 4);
                Maybe(line, standard ? std::optional<double>(*standard + v.Value) : std::nullopt, 4);
            }
            text += line + "\n";
        }
    }
    for (const StarReading& r : standards) {
        const Visit& v = *r.Visit;
        std::string line = start(v.File, v.FirstLine, v.LastLine, 0, r.Star->Name, 'S', r.Band);
        Number(line, r.Jd, 6);
        Number(line, r.Airmass, 4);
        Number(line, v.Rate, 2);
        // A reading keeps no net rate, so it is worked back from the magnitude: -5 gives 100, and
        // a rate of 130 then means a sky of 30.
        double net = std::pow(10.0, -0.4 * r.Instrumental);
        Number(line, v.Rate - net, 2);
        Number(line, net, 2);
        Number(line, r.Instrumental, 4);
        Number(line, r.Error, 4);
        line += ",,,,,,\n";
        text += line;
    }
    return text;
}

}  // namespace reduce
