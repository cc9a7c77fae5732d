#include "reduce/extinction_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "reduce/fixed_text.h"
#include "reduce/least_squares.h"

namespace reduce {

namespace {

struct StarSpan {
    std::size_t column = 0;
    std::size_t points = 0;
    double from = std::numeric_limits<double>::infinity();
    double to = -std::numeric_limits<double>::infinity();
    std::optional<double> colour;
};

}  // namespace

ExtinctionFit FitExtinction(const std::vector<ExtinctionPoint>& points, const ExtinctionSettings& settings) {
    ExtinctionFit fit;
    fit.residuals.assign(points.size(), std::numeric_limits<double>::quiet_NaN());
    std::vector<bool> used(points.size(), false);
    for (std::size_t i = 0; i < points.size(); ++i)
        used[i] = std::isfinite(points[i].airmass) && std::isfinite(points[i].magnitude);

    for (;;) {
        // The stars with two points or more carry the slope; a star seen
        // once only would fix its own zero.
        std::map<std::string, StarSpan> stars;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!used[i]) continue;
            StarSpan& s = stars[points[i].star];
            ++s.points;
            s.from = std::min(s.from, points[i].airmass);
            s.to = std::max(s.to, points[i].airmass);
            s.colour = points[i].colour;
        }
        fit.range = 0;
        double colourLow = std::numeric_limits<double>::infinity(), colourHigh = -colourLow;
        bool allColoured = true;
        for (auto it = stars.begin(); it != stars.end();) {
            if (it->second.points < 2) {
                it = stars.erase(it);
                continue;
            }
            const StarSpan& s = it->second;
            fit.range = std::max(fit.range, s.to - s.from);
            if (s.colour && s.to - s.from >= settings.minimumRange / 2) {
                colourLow = std::min(colourLow, *s.colour);
                colourHigh = std::max(colourHigh, *s.colour);
            }
            allColoured = allColoured && s.colour.has_value();
            ++it;
        }
        if (stars.empty()) {
            fit.refusal = "no star of constant light was read twice";
            return fit;
        }
        if (fit.range < settings.minimumRange) {
            fit.refusal = "the airmass range " + Fixed(fit.range, 2) + " of the night's readings is less than " +
                          Fixed(settings.minimumRange, 2);
            return fit;
        }
        bool secondOrder = allColoured && colourHigh - colourLow >= settings.minimumColourSpread;
        double held = secondOrder ? 0 : settings.secondOrder.value_or(0);
        std::size_t columns = (secondOrder ? 2 : 1) + stars.size();
        std::size_t column = secondOrder ? 2 : 1;
        for (auto& entry : stars) entry.second.column = column++;

        // Weighed by the photon errors when every point has one.
        bool weighted = std::all_of(points.begin(), points.end(), [](const ExtinctionPoint& p) { return p.error > 0; });
        double magnitudeRms = 0;
        std::vector<std::vector<double>> rows;
        std::vector<double> observed;
        std::vector<std::size_t> index;
        std::vector<double> weight;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!used[i]) continue;
            auto it = stars.find(points[i].star);
            if (it == stars.end()) continue;
            const ExtinctionPoint& p = points[i];
            double c = p.colour.value_or(0);
            std::vector<double> row(columns, 0.0);
            row[0] = p.airmass;
            if (secondOrder) row[1] = c * p.airmass;
            row[it->second.column] = 1;
            double w = weighted ? 1 / std::hypot(p.error, settings.leastError) : 1;
            for (double& x : row) x *= w;
            rows.push_back(std::move(row));
            observed.push_back(w * (p.magnitude - held * c * p.airmass));
            index.push_back(i);
            weight.push_back(w);
        }
        std::optional<LinearFit> line = FitLinear(rows, observed);
        if (line) {
            // Back from the weighted rows to magnitudes, whose rms is the one told.
            double squares = 0;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                line->residuals[r] /= weight[r];
                squares += line->residuals[r] * line->residuals[r];
            }
            magnitudeRms = std::sqrt(squares / static_cast<double>(rows.size() - columns));
        }
        if (!line) {
            fit.refusal = "the readings do not fix the line (" + std::to_string(rows.size()) + " readings of " +
                          std::to_string(stars.size()) + (stars.size() == 1 ? " star)" : " stars)");
            return fit;
        }
        // The worst point goes when it is far off and enough remain.
        std::size_t worst = 0;
        for (std::size_t r = 1; r < rows.size(); ++r)
            if (std::fabs(line->residuals[r] * weight[r]) > std::fabs(line->residuals[worst] * weight[worst])) worst = r;
        bool roomToReject = rows.size() > columns + 3 && fit.rejected.size() < points.size() / 5;
        if (roomToReject && std::fabs(line->residuals[worst] * weight[worst]) > settings.rejection * line->rms &&
            std::fabs(line->residuals[worst]) > settings.leastRejected) {
            used[index[worst]] = false;
            fit.rejected.push_back(index[worst]);
            continue;
        }

        fit.fitted = true;
        fit.firstOrder = line->values[0];
        fit.firstOrderError = line->errors[0];
        fit.secondOrder = secondOrder ? line->values[1] : held;
        if (secondOrder) fit.secondOrderError = line->errors[1];
        fit.rms = magnitudeRms;
        fit.airmassFrom = std::numeric_limits<double>::infinity();
        fit.airmassTo = -fit.airmassFrom;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            fit.residuals[index[r]] = line->residuals[r];
            fit.airmassFrom = std::min(fit.airmassFrom, points[index[r]].airmass);
            fit.airmassTo = std::max(fit.airmassTo, points[index[r]].airmass);
        }
        for (const auto& [name, s] : stars)
            fit.zeros.push_back({name, line->values[s.column], line->errors[s.column], s.points});
        std::sort(fit.rejected.begin(), fit.rejected.end());
        return fit;
    }
}

}  // namespace reduce
