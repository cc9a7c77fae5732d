#include "reduce/night_coefficients.h"

#include <cmath>
#include <cstdio>

namespace reduce {

namespace {

std::string Fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Signed(const std::optional<double>& value) {
    if (!value) return "    na";
    char text[24];
    std::snprintf(text, sizeof text, "%+.3f", *value);
    return text;
}

}  // namespace

std::vector<StarAboveAir> TakenAboveAtmosphere(const std::vector<StarReading>& readings,
                                                  const astro::SkyFile& stars,
                                                  const std::vector<BandExtinction>& night) {
    double firstOrder[astro::BandCount], secondOrder[astro::BandCount] = {};
    for (int b = 0; b < astro::BandCount; ++b) firstOrder[b] = stars.bands[static_cast<std::size_t>(b)].extinction;
    for (const BandExtinction& e : night) {
        if (!e.fit.fitted) continue;
        auto b = static_cast<std::size_t>(e.band);
        firstOrder[b] = e.fit.firstOrder;
        // A k'' the night cannot tell from nothing would only carry its
        // noise into the colours of the transformation.
        if (e.fit.secondOrderError && std::fabs(e.fit.secondOrder) > 2 * *e.fit.secondOrderError)
            secondOrder[b] = e.fit.secondOrder;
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
    }
    for (std::size_t at = 0; at < result.size(); ++at)
        for (std::size_t b = 0; b < astro::BandCount; ++b)
            if (result[at].readings[b] > 0) result[at].m0[b] = sums[at * astro::BandCount + b] / result[at].readings[b];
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
