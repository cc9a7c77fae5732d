// The night's own extinction: the Bouguer line of each filter fitted to the
// instrumental magnitudes of stars of constant light (the comparisons and
// any standard stars) against their airmass,
//   m = z(star) + k' X + k'' c X,
// each star with its own zero z, c its catalogue colour index. k'' is
// fitted where stars of different colour cover the airmass; otherwise it is
// held at the value given (0 when none). Points far off the line (three
// times the rms and 0.01 mag) are left out one at a time and named; a fit over too short an airmass range is
// refused with the range.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace reduce {

struct ExtinctionPoint {
    std::string Star;
    double Jd = 0;
    double Airmass = 0;
    double Magnitude = 0;            // instrumental
    std::optional<double> Colour;    // catalogue colour index (B-V for B and V)
    double Error = 0;                // from the counts; 0 when not known
};

struct ExtinctionSettings {
    double MinimumRange = 0.5;       // airmass one star must cover
    double MinimumColourSpread = 0.5;   // between stars, to fit k''
    double Rejection = 3.0;          // a point further off than this many rms is left out
    double LeastRejected = 0.01;     // and further off than this (mag): a clean night keeps its points
    double LeastError = 0.002;       // added to each point's error when they are weighed
    std::optional<double> SecondOrder;  // k'' held when it is not fitted
};

struct ExtinctionFit {
    bool Fitted = false;
    std::string Refusal;             // why not, when not fitted
    double FirstOrder = 0, FirstOrderError = 0;
    double SecondOrder = 0;          // fitted, or the value held
    std::optional<double> SecondOrderError;   // only when k'' was fitted
    double AirmassFrom = 0, AirmassTo = 0;    // of the points used
    double Range = 0;                // the widest airmass range of one star
    double Rms = 0;                  // of one point about the line
    struct Zero {
        std::string Star;
        double Value = 0, Error = 0;
        std::size_t Points = 0;
    };
    std::vector<Zero> Zeros;
    std::vector<double> Residuals;   // by point; NaN for a point left out or not used
    std::vector<std::size_t> Rejected;   // points left out as far off the line, by index
};

ExtinctionFit FitExtinction(const std::vector<ExtinctionPoint>& points, const ExtinctionSettings& settings);

// The outside-atmosphere magnitude of a reading with the coefficients.
inline double AboveAtmosphere(double magnitude, double airmass, double colour, double firstOrder, double secondOrder) {
    return magnitude - firstOrder * airmass - secondOrder * colour * airmass;
}

}  // namespace reduce
