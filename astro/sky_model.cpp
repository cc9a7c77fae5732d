// The sky file's model at a moment and a place.
#include "astro/sky_model.h"

#include <algorithm>
#include <cmath>

#include "formats/text.h"

namespace astro {

namespace {

// Works out from a sky file already read what a star or the sky does at a moment or place, keeping
// no state between calls. A star's magnitude starts from its catalogue value and has the light
// curve's fading added. Occultations are tied to stars by name, through the same lookup that
// callers use. The sky background starts from the band's own level and is scaled by angular
// distance from the gradient's point.
constexpr std::string_view BandLetters = "UBVRI";

// Upper case without any blanks.
std::string NameKey(std::string_view name) {
    std::string key;
    for (char c : formats::Upper(name))
        if (c != ' ' && c != '\t') key += c;
    return key;
}

// Degrees between two places.
double Separation(const Equatorial& a, const Equatorial& b) {
    constexpr double Degree = M_PI / 180;
    double da = (a.RaHours - b.RaHours) * 15 * Degree;
    double d1 = a.DecDegrees * Degree, d2 = b.DecDegrees * Degree;
    double c = std::sin(d1) * std::sin(d2) + std::cos(d1) * std::cos(d2) * std::cos(da);
    // Rounding can carry c just past 1 for coincident places, and acos would then give NaN.
    return std::acos(std::clamp(c, -1.0, 1.0)) / Degree;
}

}  // namespace

char BandLetter(Band band) { return BandLetters[static_cast<int>(band)]; }

std::optional<Band> BandOfLetter(std::string_view word) {
    if (word.size() != 1) return std::nullopt;
    std::size_t at = BandLetters.find(word[0]);
    if (at == std::string_view::npos) return std::nullopt;
    // The index in BandLetters becomes the enum value, so both must keep the order U, B, V, R, I;
    // "V" at 2 is Band::V.
    return static_cast<Band>(at);
}

std::string_view RoleName(StarRole role) {
    switch (role) {
    case StarRole::Variable: return "VARIABLE";
    case StarRole::Comparison: return "COMPARISON";
    case StarRole::Check: return "CHECK";
    case StarRole::Standard: return "STANDARD";
    default: return "";
    }
}

bool SameStarName(std::string_view a, std::string_view b) { return NameKey(a) == NameKey(b); }

const Star* FindStar(const SkyFile& sky, std::string_view name) {
    std::string key = NameKey(name);
    if (key.empty()) return nullptr;
    for (const Star& star : sky.Stars)
        if (NameKey(star.Name) == key) return &star;
    // The data file keeps object names upper-cased in 10 characters.
    const Star* found = nullptr;
    for (const Star& star : sky.Stars) {
        // The cut comes before the blanks are dropped, so blanks count toward the 10 characters.
        if (NameKey(formats::PadRight(formats::Upper(star.Name), 10)) != key) continue;
        if (found) return nullptr;
        found = &star;
    }
    return found;
}

std::optional<double> CatalogueMagnitude(const Star& star, Band band) {
    switch (band) {
    case Band::V: return star.V;
    case Band::B: return star.V + star.Bv;
    case Band::U:
        if (!star.Ub) return std::nullopt;
        return star.V + star.Bv + *star.Ub;
    case Band::R:
        if (!star.Vr) return std::nullopt;
        return star.V - *star.Vr;
    case Band::I:
        if (!star.Vi) return std::nullopt;
        return star.V - *star.Vi;
    }
    return std::nullopt;
}

double LightCurveChange(const LightCurve& curve, double jd) {
    if (curve.Shape == LightCurve::Shape::Constant || curve.Period <= 0) return 0;
    double phase = (jd - curve.Epoch) / curve.Period;
    // Brings the phase into 0 to 1 for dates before the epoch too: -0.25 becomes 0.75.
    phase -= std::floor(phase);
    if (curve.Shape == LightCurve::Shape::Sine)
        return curve.Amplitude * 0.5 * (1 - std::cos(2 * M_PI * phase));
    // An eclipse centred on the epoch: a smooth dip, deepest in the middle.
    double fromMiddle = phase > 0.5 ? phase - 1 : phase;
    double half = curve.Width / 2;
    // Also returns for a Width of 0, before the division by half below.
    if (std::fabs(fromMiddle) >= half) return 0;
    double shape = std::cos(M_PI / 2 * fromMiddle / half);
    return curve.Depth * shape * shape;
}

std::optional<double> MagnitudeAt(const Star& star, Band band, double jd) {
    std::optional<double> m = CatalogueMagnitude(star, band);
    if (!m) return std::nullopt;
    return *m + LightCurveChange(star.Curve, jd);
}

bool Occulted(const SkyFile& sky, const Star& star, double jdUtc) {
    for (const Occultation& event : sky.Occultations) {
        // The second test compares addresses, so a cut name matches only when star is an element
        // of sky.Stars, not a copy.
        if (!SameStarName(event.Star, star.Name) && FindStar(sky, event.Star) != &star) continue;
        std::optional<double> day = JulianDateUtc(event.Year, event.Month, event.Day, 0);
        if (!day) continue;
        double gone = *day + event.Disappear / 86400.0;
        double back = *day + event.Reappear / 86400.0;
        // Gone at 86390 s and back at 20 s ends on the next day; equal times hide nothing.
        if (back < gone) back += 1;
        if (jdUtc >= gone && jdUtc < back) return true;
    }
    return false;
}

double SkyBackgroundAt(const SkyFile& sky, Band band, const Equatorial& place) {
    double base = sky.Bands[static_cast<int>(band)].Sky;
    const SkyGradient& g = sky.Gradient;
    if (g.PercentPerDegree == 0) return base;
    // At 1 percent per degree, a place 30 degrees away gets 1.6 times the base, one at 150 degrees
    // 0.4 times.
    return std::max(0.0, base * (1 + g.PercentPerDegree / 100 * (90 - Separation(place, g.Toward))));
}

}  // namespace astro
