// What the sky file describes: the site, the stars with their catalogue
// magnitudes, roles and light curves, the photometer's terms per band, the
// sky's own light, the transformation coefficients and the occultation
// events; and what follows from them at a moment (a star's magnitude, the
// sky's brightness at a place, an occultation). The simulated board and the
// reducer both work from it; sky_file.h reads it from its text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "astro/astro.h"

namespace astro {

enum class Band { U, B, V, R, I };
constexpr int BandCount = 5;
char BandLetter(Band band);
// The band of a one-letter word ("V"), none for any other word.
std::optional<Band> BandOfLetter(std::string_view word);

// A standard star (of known V and colours) serves the night's transformation
// and all-sky zero points; it is in no differential sequence.
enum class StarRole { Unspecified, Variable, Comparison, Check, Standard };
std::string_view RoleName(StarRole role);   // "VARIABLE", "COMPARISON", "CHECK", "STANDARD" or ""

struct LightCurve {
    enum class Shape { Constant, Sine, Eclipse };
    Shape Shape = Shape::Constant;
    double Period = 0;      // days
    double Epoch = 0;       // JD: a maximum (sine) or the middle of an eclipse
    double Amplitude = 0;   // magnitudes from maximum to minimum (sine)
    double Depth = 0;       // magnitudes at the middle of the eclipse
    double Width = 0;       // the whole eclipse, as a fraction of the period
};

// The magnitudes are those at maximum light (outside eclipse); the light
// curve makes the star fainter from there.
struct Star {
    std::string Name;       // as written in the file
    Equatorial Position;    // J2000
    double V = 0;
    double Bv = 0;
    std::optional<double> Ub, Vr, Vi;
    StarRole Role = StarRole::Unspecified;
    std::string Chart;      // the chart or sequence the magnitudes come from
    LightCurve Curve;
    int Line = 0;           // of its STAR line, for messages
};

// What the photometer and the sky do in one band.
struct BandTerms {
    double Sky = 0;          // sky background, pulses per second at scale 1
    double Extinction = 0;   // first-order extinction, magnitudes per airmass
    double Extinction2 = 0;  // second-order extinction, magnitudes per airmass per magnitude of B-V
    double ZeroPoint = 20;   // the magnitude above the air that gives 1 pulse per second
    double ColourTerm = 0;   // instrumental minus standard magnitude per magnitude of B-V
};

// The sky brighter toward one point (the Moon's, say): GRADIENT percent of
// the band's sky more for each degree nearer to it than 90 degrees, less
// beyond, never below none. Off at 0.
struct SkyGradient {
    Equatorial Toward;             // J2000
    double PercentPerDegree = 0;
};

// A star's light gone between two moments of one UT date (the reappearance
// falls on the next day when its time of day is earlier).
struct Occultation {
    std::string Star;
    int Year = 0, Month = 0, Day = 0;
    double Disappear = 0;    // seconds of the UT day
    double Reappear = 0;
    int Line = 0;
};

struct SkyFile {
    astro::Site Site;
    std::string Obscode;
    std::vector<Star> Stars;
    std::array<BandTerms, BandCount> Bands{};
    // The band of each filter position 1 to 10 (index 0 unused); positions
    // without one show the board's own rates.
    std::array<std::optional<Band>, 11> BandAtPosition{
        std::nullopt, Band::U, Band::B, Band::V, Band::R, Band::I};
    bool Scintillation = false;
    double Aperture = 20;            // cm, for the size of the scintillation
    std::optional<double> Epsilon;   // V transformation: dV = dv0 + epsilon d(B-V)
    std::optional<double> Mu;        // colour transformation: d(B-V) = mu d(b-v)0
    std::vector<Occultation> Occultations;
    SkyGradient Gradient;
};

// Star names compare without regard to letter case and blanks ("del Cep" is
// "DEL CEP" is "DELCEP").
bool SameStarName(std::string_view a, std::string_view b);

// The star of a name as typed, or as the data file holds it (upper case, cut
// to 10 characters): an exact match first, then the one star whose name cut
// to 10 characters matches. Nothing when no star (or more than one) fits.
const Star* FindStar(const SkyFile& sky, std::string_view name);

// The catalogue magnitude in a band: V, B = V + (B-V), U = B + (U-B),
// R = V - (V-R), I = V - (V-I). Nothing when the star lacks that colour.
std::optional<double> CatalogueMagnitude(const Star& star, Band band);

// How much fainter the light curve makes the star at a moment (magnitudes,
// 0 at maximum light for a sine, 0 outside eclipse). The same in every band.
double LightCurveChange(const LightCurve& curve, double jd);

// The catalogue magnitude with the light curve applied.
std::optional<double> MagnitudeAt(const Star& star, Band band, double jd);

// Whether an occultation event of the file hides the star at a moment (UTC).
bool Occulted(const SkyFile& sky, const Star& star, double jdUtc);

// The sky background in a band beside a place, pulses per second at
// scale 1: the band's SKY_x, and the gradient's share.
double SkyBackgroundAt(const SkyFile& sky, Band band, const Equatorial& place);

}  // namespace astro
