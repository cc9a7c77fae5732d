#include "reduce/visit_table.h"

#include <cmath>
#include <cstdio>

namespace reduce {

namespace {

void Number(std::string& line, double value, int decimals) {
    char text[48];
    // A term that rounds to nothing is written 0, not -0.
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;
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
        "extinction,second_order,transformation,magnitude\n";
    auto start = [&](std::uint16_t file, std::uint32_t first, std::uint32_t last, int group, const std::string& star,
                     char part, astro::Band band) {
        std::string line = Field(log.names.files[file]) + "," + std::to_string(first) + "," + std::to_string(last) + ",";
        line += group ? std::to_string(group) : std::string();
        line += ',';
        line += Field(star);
        line += ',';
        line += part;
        line += ',';
        line += astro::BandLetter(band);
        return line;
    };
    for (const SequenceResult& s : reduction.sequences) {
        std::optional<double> standard = astro::CatalogueMagnitude(*s.comparison, s.band);
        for (const ReducedVisit& v : s.visits) {
            char part = v.role == ReducedVisit::Role::Variable ? 'V' : v.role == ReducedVisit::Role::Comparison ? 'C' : 'K';
            std::string line = start(v.file, v.firstLine, v.lastLine, s.group, v.star->name, part, s.band);
            Number(line, v.jd, 6);
            Number(line, v.airmass, 4);
            Number(line, v.rate, 2);
            Number(line, v.sky, 2);
            Number(line, v.rate - v.sky, 2);
            Number(line, v.instrumental, 4);
            Number(line, v.error, 4);
            if (v.role == ReducedVisit::Role::Comparison) {
                line += ",,,,,,";
            } else {
                if (v.role == ReducedVisit::Role::Variable) Number(line, v.differential, 4), line += ',';
                else line += ',', Number(line, v.differential, 4);
                Number(line, v.extinction, 4);
                Number(line, v.secondOrder, 4);
                Number(line, v.transformation, 4);
                Maybe(line, standard ? std::optional<double>(*standard + v.value) : std::nullopt, 4);
            }
            text += line + "\n";
        }
    }
    for (const StarReading& r : standards) {
        const Visit& v = *r.visit;
        std::string line = start(v.file, v.firstLine, v.lastLine, 0, r.star->name, 'S', r.band);
        Number(line, r.jd, 6);
        Number(line, r.airmass, 4);
        Number(line, v.rate, 2);
        double net = std::pow(10.0, -0.4 * r.instrumental);
        Number(line, v.rate - net, 2);
        Number(line, net, 2);
        Number(line, r.instrumental, 4);
        Number(line, r.error, 4);
        line += ",,,,,,\n";
        text += line;
    }
    return text;
}

}  // namespace reduce
