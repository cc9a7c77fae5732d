/*
 * Takes star readings above the atmosphere, fits the colour transformation to the standards among
 * them, and puts the results into words. TakenAboveAtmosphere averages the readings by star and
 * band, and both the standards' fit and the all-sky magnitudes start from such averages.
 * NightTransformation makes the fit and then widens its errors by what the extinction's own errors
 * add. The all-sky text needs that fit first, since it carries each star's averages through it.
 */
#include "reduce/night_coefficients.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "reduce/fixed_text.h"

namespace reduce {

namespace {

// Both forms are six characters wide for values below 10 in size, as in "+0.012", which keeps the
// residual table's columns in line.
std::string Signed(const std::optional<double>& value) {
    if (!value) return "    na";
    char text[24];
    std::snprintf(text, sizeof text, "%+.3f", *value);
    return text;
}

// k' of a band's fit with k'' held.
double HeldLine(const BandExtinction& e, double secondOrder) {
    // A fit without an error for k'' is taken as it stands; only one that has such an error is
    // made again.
    if (!e.Fit.SecondOrderError) return e.Fit.FirstOrder;
    ExtinctionSettings held;
    // No spread of colours reaches infinity, so the second fit keeps k'' at the value given
    // instead of solving for it.
    held.MinimumColourSpread = std::numeric_limits<double>::infinity();
    held.SecondOrder = secondOrder;
    ExtinctionFit line = FitExtinction(e.Points, held);
    return line.Fitted ? line.FirstOrder : e.Fit.FirstOrder;
}

}  // namespace

std::vector<StarAboveAir> TakenAboveAtmosphere(const std::vector<StarReading>& readings,
                                                  const astro::SkyFile& stars,
                                                  const std::vector<BandExtinction>& night) {
    double firstOrder[astro::BandCount], secondOrder[astro::BandCount];
    // The star list's coefficients are the start, and they remain for a band the night did not
    // fit.
    for (std::size_t b = 0; b < astro::BandCount; ++b) {
        firstOrder[b] = stars.Bands[b].Extinction;
        secondOrder[b] = stars.Bands[b].Extinction2;
    }
    for (const BandExtinction& e : night) {
        if (!e.Fit.Fitted) continue;
        auto b = static_cast<std::size_t>(e.Band);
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
        // Stars are told apart by their address in the star list, not by name, and the result
        // keeps the order in which they first appear.
        std::size_t at = 0;
        while (at < result.size() && result[at].Star != r.Star) ++at;
        if (at == result.size()) {
            // Both arrays grow together: the sums of the star at index `at` are the BandCount
            // places from at * BandCount on.
            result.push_back({r.Star, {}, {}});
            sums.resize(sums.size() + astro::BandCount, 0.0);
        }
        auto b = static_cast<std::size_t>(r.Band);
        // A star with no colour for this band is reduced with a colour of 0 rather than left out.
        double colour = ColourFor(*r.Star, r.Band).value_or(0);
        sums[at * astro::BandCount + b] +=
            AboveAtmosphere(r.Instrumental, r.Airmass, colour, firstOrder[b], secondOrder[b]);
        ++result[at].Readings[b];
        result[at].Airmass[b] += r.Airmass;
    }
    // Until here Airmass holds a sum; readings at 1.2 and 1.4 become 1.3. A band without readings
    // is passed over, so its M0 stays empty and no division by zero occurs.
    for (std::size_t at = 0; at < result.size(); ++at)
        for (std::size_t b = 0; b < astro::BandCount; ++b)
            if (result[at].Readings[b] > 0) {
                result[at].M0[b] = sums[at * astro::BandCount + b] / result[at].Readings[b];
                result[at].Airmass[b] /= result[at].Readings[b];
            }
    return result;
}

// Sets the catalogue's magnitude and colours beside the night's means for the fit. A band the star
// was not read in goes on as an empty value, not as zero.
std::vector<StandardStar> AsStandards(const std::vector<StarAboveAir>& stars) {
    std::vector<StandardStar> standards;
    for (const StarAboveAir& s : stars) {
        StandardStar t;
        t.Name = s.Star->Name;
        t.V = s.Star->V;
        t.Bv = s.Star->Bv;
        t.Ub = s.Star->Ub;
        t.V0 = s.M0[static_cast<std::size_t>(astro::Band::V)];
        t.B0 = s.M0[static_cast<std::size_t>(astro::Band::B)];
        t.U0 = s.M0[static_cast<std::size_t>(astro::Band::U)];
        standards.push_back(t);
    }
    return standards;
}

namespace {

// The slope of the standards' mean airmass in a band against a colour.
double AirmassSlope(const std::vector<StarAboveAir>& stars, astro::Band band, bool ub) {
    auto b = static_cast<std::size_t>(band);
    // The sums of a straight-line fit. Colours 0 and 1 at airmasses 1.2 and 1.4 give d = 1 and a
    // slope of (2 * 1.4 - 1 * 2.6) / 1 = 0.2.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const StarAboveAir& s : stars) {
        std::optional<double> c = ub ? s.Star->Ub : std::optional<double>(s.Star->Bv);
        if (!s.M0[b] || !c) continue;
        n += 1;
        sx += *c;
        sy += s.Airmass[b];
        sxx += *c * *c;
        sxy += *c * s.Airmass[b];
    }
    // With fewer than two stars, or all of one colour, there is no slope to find, and 0 leaves the
    // coefficient's error as it was.
    double d = n * sxx - sx * sx;
    return n >= 2 && d > 0 ? (n * sxy - sx * sy) / d : 0;
}

}  // namespace

// An error in k' moves every standard by that error times its airmass. Where airmass runs with
// colour this tilts the fitted line without adding scatter about it, so the fit's own errors miss
// it and it is added here.
TransformationFit NightTransformation(const std::vector<StarReading>& standards, const astro::SkyFile& stars,
                                      const std::vector<BandExtinction>& night) {
    std::vector<StarAboveAir> above = TakenAboveAtmosphere(standards, stars, night);
    TransformationFit fit = FitTransformation(AsStandards(above));
    // A band the night did not fit stays at 0, so the star list's k' adds nothing to the errors.
    double kError[astro::BandCount] = {};
    for (const BandExtinction& e : night)
        // The free fit's error: the held line's is smaller by what holding
        // k'' hides.
        if (e.Fit.Fitted) kError[static_cast<std::size_t>(e.Band)] = e.Fit.FirstOrderError;
    auto widen = [](Coefficient& c, double slopeError, bool inverse) {
        // For mu and psi the line's slope is the coefficient's inverse.
        double error = inverse ? slopeError * c.Value * c.Value : slopeError;
        // The two parts are added as independent. For mu = 1.1, a slope error of 0.01 becomes 0.01
        // * 1.21 = 0.0121, and with a fit error of 0.02 the whole is about 0.023.
        c.Error = std::hypot(c.Error, error);
    };
    const auto U = static_cast<std::size_t>(astro::Band::U), B = static_cast<std::size_t>(astro::Band::B),
               V = static_cast<std::size_t>(astro::Band::V);
    // A k' error of 0.02 and an airmass slope of 0.2 per magnitude of colour add 0.004 to
    // epsilon's error.
    if (fit.Epsilon) widen(*fit.Epsilon, kError[V] * AirmassSlope(above, astro::Band::V, false), false);
    if (fit.Mu)
        widen(*fit.Mu,
              std::hypot(kError[B] * AirmassSlope(above, astro::Band::B, false),
                         kError[V] * AirmassSlope(above, astro::Band::V, false)),
              true);
    // The slopes here run against U-B, so standards without a U-B in the star list do not count in
    // them.
    if (fit.Psi)
        widen(*fit.Psi,
              std::hypot(kError[U] * AirmassSlope(above, astro::Band::U, true),
                         kError[B] * AirmassSlope(above, astro::Band::B, true)),
              true);
    return fit;
}

// Each part is written only when the fit has it, so a night that gives no coefficient still yields
// the reasons for it.
std::string DescribeTransformation(const TransformationFit& fit) {
    std::string text;
    auto coefficient = [&](const char* name, const char* zero, const std::optional<Coefficient>& c) {
        if (!c) return;
        text += std::string("transformation: ") + name + " = " + Fixed(c->Value, 4) + " +- " + Fixed(c->Error, 4) +
                ", " + zero + " = " + Fixed(c->Zero, 4) + " +- " + Fixed(c->ZeroError, 4) + " from " +
                std::to_string(c->Stars) + " standard stars\n";
    };
    coefficient("epsilon", "zeta_v", fit.Epsilon);
    coefficient("mu", "zeta_bv", fit.Mu);
    coefficient("psi", "zeta_ub", fit.Psi);
    for (const std::string& r : fit.Refusals) text += "transformation: no " + r + "\n";
    if (!fit.Residuals.empty()) {
        text += "  standard          V-fit   (B-V)-fit (U-B)-fit\n";
        for (const TransformationFit::Residual& r : fit.Residuals) {
            // Cut to 16 characters before padding: the sizes are unsigned, and a longer name would
            // make 16 - name.size() wrap to a huge count.
            std::string name = r.Star.substr(0, 16);
            text += "  " + name + std::string(16 - name.size(), ' ') + "  " + Signed(r.V) + "    " + Signed(r.Bv) +
                    "    " + Signed(r.Ub) + "\n";
        }
    }
    if (fit.RmsV) text += "  rms V " + Fixed(*fit.RmsV, 4);
    if (fit.RmsBV) text += ", rms B-V " + Fixed(*fit.RmsBV, 4);
    if (fit.RmsV || fit.RmsBV) text += "\n";
    std::string lines = StarListLines(fit);
    if (!lines.empty()) text += "* for the star list:\n" + lines;
    return text;
}

std::string DescribeAllSky(const TransformationFit& fit, const std::vector<StarAboveAir>& stars) {
    std::string text;
    for (const StarAboveAir& s : stars) {
        std::optional<double> v0 = s.M0[static_cast<std::size_t>(astro::Band::V)];
        std::optional<double> b0 = s.M0[static_cast<std::size_t>(astro::Band::B)];
        // Either mean may be empty here; the catalogue's B-V goes along as the colour to use when
        // the night gives none.
        AllSkyResult r = AllSkyMagnitudes(fit, v0, b0, s.Star->Bv);
        text += "all-sky: " + s.Star->Name + ": ";
        // The two causes are told apart by v0: with a V mean at hand, it is the transformation
        // that is lacking.
        if (!r.V) {
            text += v0 ? "no V: the night gives no epsilon\n" : "no V: not read through V\n";
            continue;
        }
        text += "V = " + Fixed(*r.V, 3);
        if (r.Error) text += " +- " + Fixed(*r.Error, 3);
        // The line says which colour V rests on: the night's own B-V, printed with B, or the
        // catalogue's.
        if (r.B && r.Bv) text += ", B-V = " + Fixed(*r.Bv, 3) + ", B = " + Fixed(*r.B, 3);
        else text += " (with the catalogue's B-V " + Fixed(s.Star->Bv, 3) + ")";
        text += " from " + std::to_string(s.Readings[static_cast<std::size_t>(astro::Band::V)]) + " V readings\n";
    }
    return text;
}

}  // namespace reduce
