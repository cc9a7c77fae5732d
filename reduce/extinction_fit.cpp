/*
 * Fits one extinction line to the readings of many stars by linear least squares, in passes. Each
 * pass regroups the readings still in use by star, decides whether the colour term can be fitted,
 * and solves. It then either drops the single worst reading and starts again, or fills in the
 * result and returns. A pass can also refuse, which leaves Fitted false and the reason in Refusal.
 */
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
    std::size_t Column = 0;
    std::size_t Points = 0;
    double From = std::numeric_limits<double>::infinity();
    double To = -std::numeric_limits<double>::infinity();
    std::optional<double> Colour;
};

}  // namespace

ExtinctionFit FitExtinction(const std::vector<ExtinctionPoint>& points, const ExtinctionSettings& settings) {
    ExtinctionFit fit;
    fit.Residuals.assign(points.size(), std::numeric_limits<double>::quiet_NaN());
    std::vector<bool> used(points.size(), false);
    for (std::size_t i = 0; i < points.size(); ++i)
        used[i] = std::isfinite(points[i].Airmass) && std::isfinite(points[i].Magnitude);

    for (;;) {
        // The stars with two points or more carry the slope; a star seen
        // once only would fix its own zero.
        std::map<std::string, StarSpan> stars;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!used[i]) continue;
            StarSpan& s = stars[points[i].Star];
            ++s.Points;
            s.From = std::min(s.From, points[i].Airmass);
            s.To = std::max(s.To, points[i].Airmass);
            s.Colour = points[i].Colour;
        }
        // Worked out afresh each pass, because dropping a reading at the end of a star's span can
        // shrink the range below the minimum.
        fit.Range = 0;
        // If no star qualifies below, the spread comes out as minus infinity and the colour term
        // is not fitted.
        double colourLow = std::numeric_limits<double>::infinity(), colourHigh = -colourLow;
        bool allColoured = true;
        for (auto it = stars.begin(); it != stars.end();) {
            if (it->second.Points < 2) {
                it = stars.erase(it);
                continue;
            }
            const StarSpan& s = it->second;
            fit.Range = std::max(fit.Range, s.To - s.From);
            // A star counts towards the colour spread only if it covers half the minimum range
            // itself (0.25 airmass at the default 0.5); one seen at nearly constant airmass says
            // little about how the slope varies with colour.
            if (s.Colour && s.To - s.From >= settings.MinimumRange / 2) {
                colourLow = std::min(colourLow, *s.Colour);
                colourHigh = std::max(colourHigh, *s.Colour);
            }
            allColoured = allColoured && s.Colour.has_value();
            ++it;
        }
        if (stars.empty()) {
            fit.Refusal = "no star of constant light was read twice";
            return fit;
        }
        if (fit.Range < settings.MinimumRange) {
            fit.Refusal = "the airmass range " + Fixed(fit.Range, 2) + " of the night's readings is less than " +
                          Fixed(settings.MinimumRange, 2);
            return fit;
        }
        // One remaining star without a colour is enough to keep k'' out of the fit, since its rows
        // could not fill that column.
        bool secondOrder = allColoured && colourHigh - colourLow >= settings.MinimumColourSpread;
        double held = secondOrder ? 0 : settings.SecondOrder.value_or(0);
        std::size_t columns = (secondOrder ? 2 : 1) + stars.size();
        std::size_t column = secondOrder ? 2 : 1;
        // The slopes come first, then one zero per star in name order: three stars take columns 1
        // to 3, or 2 to 4 when k'' is fitted.
        for (auto& entry : stars) entry.second.Column = column++;

        // Weighed by the photon errors when every point has one.
        bool weighted = std::all_of(points.begin(), points.end(), [](const ExtinctionPoint& p) { return p.Error > 0; });
        double magnitudeRms = 0;
        std::vector<std::vector<double>> rows;
        std::vector<double> observed;
        std::vector<std::size_t> index;
        std::vector<double> weight;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!used[i]) continue;
            auto it = stars.find(points[i].Star);
            if (it == stars.end()) continue;
            const ExtinctionPoint& p = points[i];
            double c = p.Colour.value_or(0);
            std::vector<double> row(columns, 0.0);
            row[0] = p.Airmass;
            if (secondOrder) row[1] = c * p.Airmass;
            row[it->second.Column] = 1;
            // Row and observation are scaled by the same weight. An Error of 0.0015 with a
            // LeastError of 0.002 gives 1 / 0.0025 = 400, so a very small error cannot dominate.
            double w = weighted ? 1 / std::hypot(p.Error, settings.LeastError) : 1;
            for (double& x : row) x *= w;
            rows.push_back(std::move(row));
            // The held k'' term is taken off beforehand; it vanishes when k'' is fitted (held is
            // 0) or the point has no colour.
            observed.push_back(w * (p.Magnitude - held * c * p.Airmass));
            index.push_back(i);
            weight.push_back(w);
        }
        std::optional<LinearFit> line = FitLinear(rows, observed);
        if (line) {
            // Back from the weighted rows to magnitudes, whose rms is the one told.
            double squares = 0;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                line->Residuals[r] /= weight[r];
                squares += line->Residuals[r] * line->Residuals[r];
            }
            magnitudeRms = std::sqrt(squares / static_cast<double>(rows.size() - columns));
        }
        if (!line) {
            fit.Refusal = "the readings do not fix the line (" + std::to_string(rows.size()) + " readings of " +
                          std::to_string(stars.size()) + (stars.size() == 1 ? " star)" : " stars)");
            return fit;
        }
        // The worst point goes when it is far off and enough remain.
        std::size_t worst = 0;
        for (std::size_t r = 1; r < rows.size(); ++r)
            if (std::fabs(line->Residuals[r] * weight[r]) > std::fabs(line->Residuals[worst] * weight[worst])) worst = r;
        // The fit must have at least four more rows than columns, and integer division caps the
        // rejects: 12 points allow two, fewer than five allow none.
        bool roomToReject = rows.size() > columns + 3 && fit.Rejected.size() < points.size() / 5;
        // The rms test uses weighted residuals, LeastRejected plain magnitudes. Unweighted, with
        // an rms of 0.002, a point 0.008 off exceeds the 0.006 limit but stays, being under 0.01.
        if (roomToReject && std::fabs(line->Residuals[worst] * weight[worst]) > settings.Rejection * line->Rms &&
            std::fabs(line->Residuals[worst]) > settings.LeastRejected) {
            used[index[worst]] = false;
            fit.Rejected.push_back(index[worst]);
            continue;
        }

        fit.Fitted = true;
        fit.FirstOrder = line->Values[0];
        fit.FirstOrderError = line->Errors[0];
        fit.SecondOrder = secondOrder ? line->Values[1] : held;
        if (secondOrder) fit.SecondOrderError = line->Errors[1];
        fit.Rms = magnitudeRms;
        fit.AirmassFrom = std::numeric_limits<double>::infinity();
        fit.AirmassTo = -fit.AirmassFrom;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // Points without a row in this last pass keep the NaN set at the start.
            fit.Residuals[index[r]] = line->Residuals[r];
            fit.AirmassFrom = std::min(fit.AirmassFrom, points[index[r]].Airmass);
            fit.AirmassTo = std::max(fit.AirmassTo, points[index[r]].Airmass);
        }
        for (const auto& [name, s] : stars)
            fit.Zeros.push_back({name, line->Values[s.Column], line->Errors[s.Column], s.Points});
        std::sort(fit.Rejected.begin(), fit.Rejected.end());
        return fit;
    }
}

}  // namespace reduce
