// Transformation to the standard system from standard stars of known V and
// colours, read through the night and taken above the atmosphere:
//   V - v0 = epsilon (B-V) + zeta_v,
//   (b-v)0 = (B-V) / mu + zeta_bv,
//   (u-b)0 = (U-B) / psi + zeta_ub,
// each a straight line through the standards; its slope gives the
// coefficient and its intercept the night's zero point. With them, all-sky
// magnitudes of any star follow from its own readings.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace reduce {

// A standard star: its catalogue values and its mean outside-atmosphere
// instrumental magnitudes through the filters it was read in.
struct StandardStar {
    std::string Name;
    double V = 0, Bv = 0;
    std::optional<double> Ub;
    std::optional<double> V0, B0, U0;
};

struct Coefficient {
    double Value = 0, Error = 0;
    double Zero = 0, ZeroError = 0;   // the night's zero point of its line
    int Stars = 0;
};

struct TransformationFit {
    std::optional<Coefficient> Epsilon, Mu, Psi;
    std::vector<std::string> Refusals;   // each coefficient that could not be fitted, and why
    struct Residual {
        std::string Star;
        std::optional<double> V, Bv, Ub;   // catalogue less fitted
    };
    std::vector<Residual> Residuals;
    std::optional<double> RmsV, RmsBV, RmsUB;
};

// The least colour range of the standards a coefficient is fitted over.
constexpr double MinimumColourRange = 0.3;

TransformationFit FitTransformation(const std::vector<StandardStar>& standards);

// The coefficients as star-list lines, with their errors in comment lines.
std::string StarListLines(const TransformationFit& fit);

// Standard magnitudes of a star from its outside-atmosphere instrumental
// magnitudes and the night's lines: B-V from (b-v)0 where both were read,
// else the catalogue colour given; V from v0.
struct AllSkyResult {
    std::optional<double> V, Bv, B;
    std::optional<double> Error;   // the standards' V residual scatter
};
AllSkyResult AllSkyMagnitudes(const TransformationFit& fit, std::optional<double> v0, std::optional<double> b0,
                              std::optional<double> catalogueBv);

}  // namespace reduce
