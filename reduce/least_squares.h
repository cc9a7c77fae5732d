// Linear least squares for the night's coefficients: a handful of unknowns
// fitted to many readings, each reading one row of the design.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace reduce {

struct LinearFit {
    std::vector<double> Values;      // the unknowns, in the order of the design's columns
    std::vector<double> Errors;      // their standard errors, from the scatter about the fit
    std::vector<double> Residuals;   // observed less fitted, by row
    double Rms = 0;                  // sqrt(sum of squared residuals / (rows - unknowns))
};

// Solves rows . x = observed in the least-squares sense, each row weighted
// alike. Nothing when the rows do not fix every unknown (too few of them,
// or columns that move together) or there is no degree of freedom left.
std::optional<LinearFit> FitLinear(const std::vector<std::vector<double>>& rows, const std::vector<double>& observed);

}  // namespace reduce
