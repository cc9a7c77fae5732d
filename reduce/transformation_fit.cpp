#include "reduce/transformation_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "reduce/fixed_text.h"
#include "reduce/least_squares.h"

namespace reduce {

namespace {

struct LinePoint {
    std::size_t star;
    double x, y;
};

// y = slope x + zero over the points; nothing, with the reason, when the
// points cannot give it.
std::optional<LinearFit> FitLine(const std::vector<LinePoint>& points, const char* what, const char* colour,
                                 std::vector<std::string>& refusals) {
    if (points.empty()) {
        refusals.push_back(std::string(what) + ": no standard star (ROLE = STANDARD) was read");
        return std::nullopt;
    }
    if (points.size() < 3) {
        refusals.push_back(std::string(what) + ": " + std::to_string(points.size()) +
                           " standard stars read, 3 at least are needed");
        return std::nullopt;
    }
    auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                           [](const LinePoint& a, const LinePoint& b) { return a.x < b.x; });
    if (high->x - low->x < MinimumColourRange) {
        refusals.push_back(std::string(what) + ": the standards' " + colour + " span " + Fixed(high->x - low->x, 2) +
                           ", less than " + Fixed(MinimumColourRange, 2));
        return std::nullopt;
    }
    std::vector<std::vector<double>> rows;
    std::vector<double> observed;
    for (const LinePoint& p : points) {
        rows.push_back({p.x, 1.0});
        observed.push_back(p.y);
    }
    std::optional<LinearFit> line = FitLinear(rows, observed);
    if (!line) refusals.push_back(std::string(what) + ": the standards do not fix the line");
    return line;
}

Coefficient Slope(const LinearFit& line, int stars) {
    return {line.values[0], line.errors[0], line.values[1], line.errors[1], stars};
}

// The coefficient whose inverse is the line's slope.
Coefficient InverseSlope(const LinearFit& line, int stars) {
    double s = line.values[0];
    return {1 / s, line.errors[0] / (s * s), line.values[1], line.errors[1], stars};
}

double Rms(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v * v;
    return std::sqrt(sum / static_cast<double>(values.size()));
}

}  // namespace

TransformationFit FitTransformation(const std::vector<StandardStar>& standards) {
    TransformationFit fit;
    for (const StandardStar& s : standards) fit.residuals.push_back({s.name, {}, {}, {}});
    std::vector<LinePoint> vLine, bvLine, ubLine;
    for (std::size_t i = 0; i < standards.size(); ++i) {
        const StandardStar& s = standards[i];
        if (s.v0) vLine.push_back({i, s.bv, s.v - *s.v0});
        if (s.v0 && s.b0) bvLine.push_back({i, s.bv, *s.b0 - *s.v0});
        if (s.ub && s.u0 && s.b0) ubLine.push_back({i, *s.ub, *s.u0 - *s.b0});
    }
    if (std::optional<LinearFit> line = FitLine(vLine, "epsilon", "B-V", fit.refusals)) {
        fit.epsilon = Slope(*line, static_cast<int>(vLine.size()));
        for (std::size_t r = 0; r < vLine.size(); ++r) fit.residuals[vLine[r].star].v = line->residuals[r];
        fit.rmsV = Rms(line->residuals);
    }
    // A colour's coefficient, and each standard's residual in the
    // catalogue's colour: its colour less coefficient ((b-v)0 - zeta).
    auto colourLine = [&](const std::vector<LinePoint>& points, std::optional<LinearFit> line,
                          std::optional<Coefficient>& coefficient, std::optional<double> TransformationFit::Residual::*of,
                          std::optional<double>& rms) {
        if (!line) return;
        coefficient = InverseSlope(*line, static_cast<int>(points.size()));
        std::vector<double> residuals;
        for (const LinePoint& p : points) {
            double residual = p.x - coefficient->value * (p.y - coefficient->zero);
            fit.residuals[p.star].*of = residual;
            residuals.push_back(residual);
        }
        rms = Rms(residuals);
    };
    colourLine(bvLine, FitLine(bvLine, "mu", "B-V", fit.refusals), fit.mu, &TransformationFit::Residual::bv, fit.rmsBV);
    // Without U readings there is no psi to ask for.
    if (!ubLine.empty())
        colourLine(ubLine, FitLine(ubLine, "psi", "U-B", fit.refusals), fit.psi, &TransformationFit::Residual::ub,
                   fit.rmsUB);
    return fit;
}

std::string StarListLines(const TransformationFit& fit) {
    std::string text;
    auto line = [&](const char* name, const std::optional<Coefficient>& c) {
        if (!c) return;
        text += "* " + std::string(name) + " " + Fixed(c->value, 4) + " +- " + Fixed(c->error, 4) + " from " +
                std::to_string(c->stars) + " standard stars\n";
        text += std::string(name) + " = " + Fixed(c->value, 4) + "\n";
    };
    line("EPSILON", fit.epsilon);
    line("MU", fit.mu);
    if (fit.psi)
        text += "* PSI " + Fixed(fit.psi->value, 4) + " +- " + Fixed(fit.psi->error, 4) + " from " +
                std::to_string(fit.psi->stars) + " standard stars (U-B is not transformed)\n";
    return text;
}

AllSkyResult AllSkyMagnitudes(const TransformationFit& fit, std::optional<double> v0, std::optional<double> b0,
                              std::optional<double> catalogueBv) {
    AllSkyResult r;
    if (v0 && b0 && fit.mu) r.bv = fit.mu->value * ((*b0 - *v0) - fit.mu->zero);
    else r.bv = catalogueBv;
    if (v0 && fit.epsilon && r.bv) {
        r.v = *v0 + fit.epsilon->value * *r.bv + fit.epsilon->zero;
        r.b = *r.v + *r.bv;
        if (!(v0 && b0 && fit.mu)) r.b.reset();
        r.error = fit.rmsV;
    }
    return r;
}

}  // namespace reduce
