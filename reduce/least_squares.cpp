/*
 * Adds the products of the design's rows into an n by 2n + 1 array, turns its left block into the
 * identity, and reads the unknowns from the last column and the inverse's diagonal from the middle
 * block. The unknowns are then put back into the original rows, and the residuals give the scatter
 * that scales the errors.
 */
#include "reduce/least_squares.h"

#include <cmath>

namespace reduce {

std::optional<LinearFit> FitLinear(const std::vector<std::vector<double>>& rows, const std::vector<double>& observed) {
    if (rows.empty() || rows.size() != observed.size()) return std::nullopt;
    const std::size_t n = rows.front().size();
    if (n == 0 || rows.size() <= n) return std::nullopt;
    // The normal equations, solved by Gauss-Jordan with partial pivoting on
    // [N | I] so that the inverse (the covariance up to the scatter) comes
    // with the solution.
    std::vector<std::vector<double>> a(n, std::vector<double>(2 * n + 1, 0.0));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != n) return std::nullopt;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) a[i][j] += rows[r][i] * rows[r][j];
            a[i][2 * n] += rows[r][i] * observed[r];
        }
    }
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        a[i][n + i] = 1;
        largest = std::fmax(largest, std::fabs(a[i][i]));
    }
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        // Measured against the largest diagonal term, so scaling the whole design changes nothing:
        // with 200 there, a pivot of 2e-10 or less is refused. Written as a negation so that a NaN
        // is refused too.
        if (!(std::fabs(a[pivot][c]) > largest * 1e-12)) return std::nullopt;
        std::swap(a[pivot], a[c]);
        double p = a[c][c];
        for (double& x : a[c]) x /= p;
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c || a[r][c] == 0) continue;
            // Copied first, since the loop zeroes a[r][c] before it reaches the later columns.
            double f = a[r][c];
            for (std::size_t k = 0; k < 2 * n + 1; ++k) a[r][k] -= f * a[c][k];
        }
    }
    LinearFit fit;
    fit.Values.resize(n);
    for (std::size_t i = 0; i < n; ++i) fit.Values[i] = a[i][2 * n];
    double squares = 0;
    fit.Residuals.resize(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        double model = 0;
        for (std::size_t i = 0; i < n; ++i) model += rows[r][i] * fit.Values[i];
        fit.Residuals[r] = observed[r] - model;
        squares += fit.Residuals[r] * fit.Residuals[r];
    }
    // The divisor is at least 1 by the check on entry. Five rows, two unknowns and squares of 0.03
    // give a variance of 0.01 and an Rms of 0.1.
    double variance = squares / static_cast<double>(rows.size() - n);
    fit.Rms = std::sqrt(variance);
    fit.Errors.resize(n);
    // Rounding can leave a diagonal term just below zero, which would make the root NaN.
    for (std::size_t i = 0; i < n; ++i) fit.Errors[i] = std::sqrt(variance * std::fmax(a[i][n + i], 0.0));
    return fit;
}

}  // namespace reduce
