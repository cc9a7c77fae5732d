#include "reduce/night_coefficients.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "reduce/fixed_text.h"

namespace reduce {

namespace {

std::string Signed(const std::optional<double>& value) {
    if (!value) return "    na";
    char text[24];
    std::snprintf(text, sizeof text, "%+.3f", *value);
    return text;
}

// k' of a band's fit with k'' held.
double HeldLine(const BandExtinction& e, double secondOrder) {
    if (!e.fit.secondOrderError) return e.fit.firstOrder;
    ExtinctionSettings held;
    held.minimumColourSpread = std::numeric_limits<double>::infinity();
    held.secondOrder = secondOrder;
    ExtinctionFit line = FitExtinction(e.points, held);
    return line.fitted ? line.firstOrder : e.fit.firstOrder;
}

}  // namespace

std::vector<StarAboveAir> TakenAboveAtmosphere(const std::vector<StarReading>& readings,
                                                  const astro::SkyFile& stars,
                                                  const std::vector<BandExtinction>& night) {
    double firstOrder[astro::BandCount], secondOrder[astro::BandCount];
    for (std::size_t b = 0; b < astro::BandCount; ++b) {
        firstOrder[b] = stars.bands[b].extinction;
        secondOrder[b] = stars.bands[b].extinction2;
    }
    for (const BandExtinction& e : night) {
        if (!e.fit.fitted) continue;
        auto b = static_cast<std::size_t>(e.band);
        // k'' stays as held, and k' is the night's line with k'' so held:
        // a colour term of the night's own fit moves every standard's
        // colour by its error times the airmass, which the scatter of five
        // or ten standards about the line cannot show, so it would leave
        // epsilon and mu with errors far too small.
        firstOrder[b] = HeldLine(e, secondOrder[b]);
    }
    std::vector<StarAboveAir> result;
    std::vector<double> sums;   // by result and band
    for (const StarReading& r : readings) {
        std::size_t at = 0;
        while (at < result.size() && result[at].star != r.star) ++at;
        if (at == result.size()) {
            result.push_back({r.star, {}, {}});
            sums.resize(sums.size() + astro::BandCount, 0.0);
        }
        auto b = static_cast<std::size_t>(r.band);
        double colour = ColourFor(*r.star, r.band).value_or(0);
        sums[at * astro::BandCount + b] +=
            AboveAtmosphere(r.instrumental, r.airmass, colour, firstOrder[b], secondOrder[b]);
        ++result[at].readings[b];
        result[at].airmass[b] += r.airmass;
    }
    for (std::size_t at = 0; at < result.size(); ++at)
        for (std::size_t b = 0; b < astro::BandCount; ++b)
            if (result[at].readings[b] > 0) {
                result[at].m0[b] = sums[at * astro::BandCount + b] / result[at].readings[b];
                result[at].airmass[b] /= result[at].readings[b];
            }
    return result;
}

std::vector<StandardStar> AsStandards(const std::vector<StarAboveAir>& stars) {
    std::vector<StandardStar> standards;
    for (const StarAboveAir& s : stars) {
        StandardStar t;
        t.name = s.star->name;
        t.v = s.star->v;
        t.bv = s.star->bv;
        t.ub = s.star->ub;
        t.v0 = s.m0[static_cast<std::size_t>(astro::Band::V)];
        t.b0 = s.m0[static_cast<std::size_t>(astro::Band::B)];
        t.u0 = s.m0[static_cast<std::size_t>(astro::Band::U)];
        standards.push_back(t);
    }
    return standards;
}

namespace {

// The slope of the standards' mean airmass in a band against a colour.
double AirmassSlope(const std::vector<StarAboveAir>& stars, astro::Band band, bool ub) {
    auto b = static_cast<std::size_t>(band);
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const StarAboveAir& s : stars) {
        std::optional<double> c = ub ? s.star->ub : std::optional<double>(s.star->bv);
        if (!s.m0[b] || !c) continue;
        n += 1;
        sx += *c;
        sy += s.airmass[b];
        sxx += *c * *c;
        sxy += *c * s.airmass[b];
    }
    double d = n * sxx - sx * sx;
    return n >= 2 && d > 0 ? (n * sxy - sx * sy) / d : 0;
}

}  // namespace

TransformationFit NightTransformation(const std::vector<StarReading>& standards, const astro::SkyFile& stars,
                                      const std::vector<BandExtinction>& night) {
    std::vector<StarAboveAir> above = TakenAboveAtmosphere(standards, stars, night);
    TransformationFit fit = FitTransformation(AsStandards(above));
    double kError[astro::BandCount] = {};
    for (const BandExtinction& e : night)
        // The free fit's error: the held line's is smaller by what holding
        // k'' hides.
        if (e.fit.fitted) kError[static_cast<std::size_t>(e.band)] = e.fit.firstOrderError;
    auto widen = [](Coefficient& c, double slopeError, bool inverse) {
        // For mu and psi the line's slope is the coefficient's inverse.
        double error = inverse ? slopeError * c.value * c.value : slopeError;
        c.error = std::hypot(c.error, error);
    };
    const auto U = static_cast<std::size_t>(astro::Band::U), B = static_cast<std::size_t>(astro::Band::B),
               V = static_cast<std::size_t>(astro::Band::V);
    if (fit.epsilon) widen(*fit.epsilon, kError[V] * AirmassSlope(above, astro::Band::V, false), false);
    if (fit.mu)
        widen(*fit.mu,
              std::hypot(kError[B] * AirmassSlope(above, astro::Band::B, false),
                         kError[V] * AirmassSlope(above, astro::Band::V, false)),
              true);
    if (fit.psi)
        widen(*fit.psi,
              std::hypot(kError[U] * AirmassSlope(above, astro::Band::U, true),
                         kError[B] * AirmassSlope(above, astro::Band::B, true)),
              true);
    return fit;
}

std::string DescribeTransformation(const TransformationFit& fit) {
    std::string text;
    auto coefficient = [&](const char* name, const char* zero, const std::optional<Coefficient>& c) {
        if (!c) return;
        text += std::string("transformation: ") + name + " = " + Fixed(c->value, 4) + " +- " + Fixed(c->error, 4) +
                ", " + zero + " = " + Fixed(c->zero, 4) + " +- " + Fixed(c->zeroError, 4) + " from " +
                std::to_string(c->stars) + " standard stars\n";
    };
    coefficient("epsilon", "zeta_v", fit.epsilon);
    coefficient("mu", "zeta_bv", fit.mu);
    coefficient("psi", "zeta_ub", fit.psi);
    for (const std::string& r : fit.refusals) text += "transformation: no " + r + "\n";
    if (!fit.residuals.empty()) {
        text += "  standard          V-fit   (B-V)-fit (U-B)-fit\n";
        for (const TransformationFit::Residual& r : fit.residuals) {
            std::string name = r.star.substr(0, 16);
            text += "  " + name + std::string(16 - name.size(), ' ') + "  " + Signed(r.v) + "    " + Signed(r.bv) +
                    "    " + Signed(r.ub) + "\n";
        }
    }
    if (fit.rmsV) text += "  rms V " + Fixed(*fit.rmsV, 4);
    if (fit.rmsBV) text += ", rms B-V " + Fixed(*fit.rmsBV, 4);
    if (fit.rmsV || fit.rmsBV) text += "\n";
    std::string lines = StarListLines(fit);
    if (!lines.empty()) text += "* for the star list:\n" + lines;
    return text;
}

std::string DescribeAllSky(const TransformationFit& fit, const std::vector<StarAboveAir>& stars) {
    std::string text;
    for (const StarAboveAir& s : stars) {
        std::optional<double> v0 = s.m0[static_cast<std::size_t>(astro::Band::V)];
        std::optional<double> b0 = s.m0[static_cast<std::size_t>(astro::Band::B)];
        AllSkyResult r = AllSkyMagnitudes(fit, v0, b0, s.star->bv);
        text += "all-sky: " + s.star->name + ": ";
        if (!r.v) {
            text += v0 ? "no V: the night gives no epsilon\n" : "no V: not read through V\n";
            continue;
        }
        text += "V = " + Fixed(*r.v, 3);
        if (r.error) text += " +- " + Fixed(*r.error, 3);
        if (r.b && r.bv) text += ", B-V = " + Fixed(*r.bv, 3) + ", B = " + Fixed(*r.b, 3);
        else text += " (with the catalogue's B-V " + Fixed(s.star->bv, 3) + ")";
        text += " from " + std::to_string(s.readings[static_cast<std::size_t>(astro::Band::V)]) + " V readings\n";
    }
    return text;
}

}  // namespace reduce
