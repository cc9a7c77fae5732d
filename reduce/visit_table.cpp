#include "reduce/visit_table.h"

#include <cmath>
#include <cstdio>

namespace reduce {

namespace {

void Number(std::string& line, double value, int decimals) {
    char text[48];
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
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

std::string VisitTable(const Reduction& reduction, const VisitLog& log, const std::vector<StarReading>& standards) {
    std::string text =
        "file,first_line,last_line,group,star,part,filter,jd,airmass,rate,sky,net_rate,instrumental,error,v_c,k_c,"
        "extinction,transformation,magnitude\n";
    auto start = [&](const Visit* v, int group, const std::string& star, char part, astro::Band band) {
        std::string line = Field(log.files[v->file]) + "," + std::to_string(v->firstLine) + "," +
                           std::to_string(v->LastLine()) + ",";
        line += group ? std::to_string(group) : std::string();
        line += "," + Field(star) + "," + std::string(1, part) + "," + std::string(1, astro::BandLetter(band));
        return line;
    };
    for (const SequenceResult& s : reduction.sequences) {
        std::optional<double> standard = astro::CatalogueMagnitude(*s.comparison, s.band);
        std::size_t variable = 0, check = 0;
        for (const VisitRow& row : s.rows) {
            const astro::Star* star = row.part == VisitRow::Part::Variable     ? s.variable
                                      : row.part == VisitRow::Part::Comparison ? s.comparison
                                                                               : s.check;
            std::string line = start(row.visit, s.group, star->name, static_cast<char>(row.part), s.band);
            Number(line, row.jd, 6);
            Number(line, row.airmass, 4);
            Number(line, row.rate, 2);
            Number(line, row.sky, 2);
            Number(line, row.rate - row.sky, 2);
            Number(line, row.instrumental, 4);
            Number(line, row.error, 4);
            std::optional<double> transformation, magnitude;
            if (row.part == VisitRow::Part::Variable) {
                Maybe(line, row.differential, 4);
                line += ',';
                if (variable < s.values.size() && standard && row.differential) {
                    magnitude = s.values[variable].value;
                    transformation = *magnitude - *standard - (*row.differential - row.extinctionTerm);
                }
                ++variable;
            } else if (row.part == VisitRow::Part::Check) {
                line += ',';
                Maybe(line, row.differential, 4);
                if (check < s.checkValues.size()) magnitude = s.checkValues[check].value;
                ++check;
            } else {
                line += ",,";
            }
            if (row.part == VisitRow::Part::Variable) Number(line, row.extinctionTerm, 4);
            else line += ',';
            Maybe(line, transformation, 4);
            Maybe(line, magnitude, 4);
            text += line + "\n";
        }
    }
    for (const StarReading& r : standards) {
        std::string line = start(r.visit, 0, r.star->name, 'S', r.band);
        const Visit& v = *r.visit;
        Number(line, r.jd, 6);
        Number(line, r.airmass, 4);
        Number(line, v.rate, 2);
        double net = std::pow(10.0, -0.4 * r.instrumental);
        Number(line, v.rate - net, 2);
        Number(line, net, 2);
        Number(line, r.instrumental, 4);
        Number(line, r.error, 4);
        line += ",,,,,\n";
        text += line;
    }
    return text;
}

}  // namespace reduce
