/*
 * Fits straight lines through the standard stars, writes the coefficients as text and applies them
 * to other stars. FitTransformation makes a set of points for each coefficient from the standards
 * that have the magnitudes it needs. A line that is refused leaves its coefficient empty and its
 * reason in Refusals, and the other lines go on without it. AllSkyMagnitudes uses a coefficient
 * and its zero point together, so both must come from the same fit.
 */
#include "reduce/transformation_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "reduce/fixed_text.h"
#include "reduce/least_squares.h"

namespace reduce {

namespace {

// Star is the index into the standards and into Residuals. A standard lacking a magnitude gives no
// point, so a point's place in its own list does not tell the star.
struct LinePoint {
    std::size_t Star;
    double X, Y;
};

// y = slope x + zero over the points; nothing, with the reason, when the
// points cannot give it.
std::optional<LinearFit> FitLine(const std::vector<LinePoint>& points, const char* what, const char* colour,
                                 std::vector<std::string>& refusals) {
    if (points.empty()) {
        refusals.push_back(std::string(what) + ": no standard star (ROLE = STANDARD) was read");
        return std::nullopt;
    }
    // Two points would be met exactly by a line, leaving no scatter to judge its error from.
    if (points.size() < 3) {
        refusals.push_back(std::string(what) + ": " + std::to_string(points.size()) +
                           " standard stars read, 3 at least are needed");
        return std::nullopt;
    }
    auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                           [](const LinePoint& a, const LinePoint& b) { return a.X < b.X; });
    // Colours of 0.60, 0.65 and 0.85 span 0.25 and are refused: over so short a range small errors
    // tilt the line greatly.
    if (high->X - low->X < MinimumColourRange) {
        refusals.push_back(std::string(what) + ": the standards' " + colour + " span " + Fixed(high->X - low->X, 2) +
                           ", less than " + Fixed(MinimumColourRange, 2));
        return std::nullopt;
    }
    std::vector<std::vector<double>> rows;
    std::vector<double> observed;
    for (const LinePoint& p : points) {
        // Colour first, then the constant: Slope and InverseSlope count on Values[0] being the
        // slope and Values[1] the intercept.
        rows.push_back({p.X, 1.0});
        observed.push_back(p.Y);
    }
    std::optional<LinearFit> line = FitLinear(rows, observed);
    if (!line) refusals.push_back(std::string(what) + ": the standards do not fix the line");
    return line;
}

Coefficient Slope(const LinearFit& line, int stars) {
    return {line.Values[0], line.Errors[0], line.Values[1], line.Errors[1], stars};
}

// The coefficient whose inverse is the line's slope.
Coefficient InverseSlope(const LinearFit& line, int stars) {
    // The error of 1/s is the slope's error over s squared: 0.8 with error 0.016 gives 1.25 with
    // error 0.025. The zero point stays the intercept of the fitted line, so it is taken off
    // before multiplying.
    double s = line.Values[0];
    return {1 / s, line.Errors[0] / (s * s), line.Values[1], line.Errors[1], stars};
}

double Rms(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v * v;
    return std::sqrt(sum / static_cast<double>(values.size()));
}

}  // namespace

TransformationFit FitTransformation(const std::vector<StandardStar>& standards) {
    TransformationFit fit;
    // One entry for each standard, in the same order, made before any fit so that LinePoint::Star
    // can index it.
    for (const StandardStar& s : standards) fit.Residuals.push_back({s.Name, {}, {}, {}});
    std::vector<LinePoint> vLine, bvLine, ubLine;
    for (std::size_t i = 0; i < standards.size(); ++i) {
        const StandardStar& s = standards[i];
        if (s.V0) vLine.push_back({i, s.Bv, s.V - *s.V0});
        if (s.V0 && s.B0) bvLine.push_back({i, s.Bv, *s.B0 - *s.V0});
        if (s.Ub && s.U0 && s.B0) ubLine.push_back({i, *s.Ub, *s.U0 - *s.B0});
    }
    if (std::optional<LinearFit> line = FitLine(vLine, "epsilon", "B-V", fit.Refusals)) {
        fit.Epsilon = Slope(*line, static_cast<int>(vLine.size()));
        for (std::size_t r = 0; r < vLine.size(); ++r) fit.Residuals[vLine[r].Star].V = line->Residuals[r];
        fit.RmsV = Rms(line->Residuals);
    }
    // A colour's coefficient, and each standard's residual in the
    // catalogue's colour: its colour less coefficient ((b-v)0 - zeta).
    auto colourLine = [&](const std::vector<LinePoint>& points, std::optional<LinearFit> line,
                          std::optional<Coefficient>& coefficient, std::optional<double> TransformationFit::Residual::*of,
                          std::optional<double>& rms) {
        // The reason is already in Refusals; the coefficient, residuals and scatter stay empty.
        if (!line) return;
        coefficient = InverseSlope(*line, static_cast<int>(points.size()));
        std::vector<double> residuals;
        for (const LinePoint& p : points) {
            // With a catalogue colour of 0.80, an instrumental one of 0.70, a zero point of 0.10
            // and a coefficient of 1.25, the fitted colour is 0.75 and the residual 0.05.
            double residual = p.X - coefficient->Value * (p.Y - coefficient->Zero);
            fit.Residuals[p.Star].*of = residual;
            residuals.push_back(residual);
        }
        rms = Rms(residuals);
    };
    colourLine(bvLine, FitLine(bvLine, "mu", "B-V", fit.Refusals), fit.Mu, &TransformationFit::Residual::Bv, fit.RmsBV);
    // Without U readings there is no psi to ask for.
    if (!ubLine.empty())
        colourLine(ubLine, FitLine(ubLine, "psi", "U-B", fit.Refusals), fit.Psi, &TransformationFit::Residual::Ub,
                   fit.RmsUB);
    return fit;
}

// Lines beginning with a star are comments; EPSILON and MU also get a line that sets the value,
// PSI does not.
std::string StarListLines(const TransformationFit& fit) {
    std::string text;
    auto line = [&](const char* name, const std::optional<Coefficient>& c) {
        if (!c) return;
        text += "* " + std::string(name) + " " + Fixed(c->Value, 4) + " +- " + Fixed(c->Error, 4) + " from " +
                std::to_string(c->Stars) + " standard stars\n";
        text += std::string(name) + " = " + Fixed(c->Value, 4) + "\n";
    };
    line("EPSILON", fit.Epsilon);
    line("MU", fit.Mu);
    if (fit.Psi)
        text += "* PSI " + Fixed(fit.Psi->Value, 4) + " +- " + Fixed(fit.Psi->Error, 4) + " from " +
                std::to_string(fit.Psi->Stars) + " standard stars (U-B is not transformed)\n";
    return text;
}

AllSkyResult AllSkyMagnitudes(const TransformationFit& fit, std::optional<double> v0, std::optional<double> b0,
                              std::optional<double> catalogueBv) {
    AllSkyResult r;
    if (v0 && b0 && fit.Mu) r.Bv = fit.Mu->Value * ((*b0 - *v0) - fit.Mu->Zero);
    else r.Bv = catalogueBv;
    if (v0 && fit.Epsilon && r.Bv) {
        // With v0 8.00, epsilon -0.05, B-V 0.60 and zero point 2.00, V is 9.97.
        r.V = *v0 + fit.Epsilon->Value * *r.Bv + fit.Epsilon->Zero;
        r.B = *r.V + *r.Bv;
        // B is kept only with a measured colour; otherwise it would merely be V plus the
        // catalogue's colour.
        if (!(v0 && b0 && fit.Mu)) r.B.reset();
        r.Error = fit.RmsV;
    }
    return r;
}

}  // namespace reduce
