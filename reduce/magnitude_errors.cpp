#include "reduce/magnitude_errors.h"

#include <cmath>

namespace reduce {

double RateVariance(double rate, double seconds) {
    if (!(seconds > 0)) return 0;
    return std::fmax(rate, 0.0) / seconds;
}

double InterpolationWeight(double jdBefore, double jdAfter, double jd) {
    if (!(jdAfter > jdBefore)) return 1;
    return (jdAfter - jd) / (jdAfter - jdBefore);
}

double MagnitudeVariance(double netRate, double starVariance, double skyVariance) {
    double k = MagnitudesPerRelativeError / netRate;
    return k * k * (starVariance + skyVariance);
}

std::pair<double, double> TransformedErrors(double errorV, double errorB, double epsilon, double mu) {
    double a = epsilon * mu, c = (1 + epsilon) * mu - 1;
    return {std::hypot((1 - a) * errorV, a * errorB), std::hypot((1 + c) * errorB, c * errorV)};
}

double ChiSquare95PerDegree(int degrees) {
    static constexpr double Table[] = {3.841, 5.991, 7.815, 9.488, 11.070, 12.592, 14.067, 15.507, 16.919, 18.307};
    if (degrees < 1) return 1;
    if (degrees <= 10) return Table[degrees - 1] / degrees;
    // Wilson and Hilferty's cube-root approximation beyond the table.
    double k = degrees, a = 2.0 / (9 * k);
    double root = 1 - a + 1.6449 * std::sqrt(a);
    return root * root * root;
}

SequenceError CombineErrors(const std::vector<DifferentialValue>& values, const std::vector<double>& comparisonVariances) {
    SequenceError e;
    if (values.empty()) return e;
    const double n = static_cast<double>(values.size());
    // Each value is its variable reading less a weighted pair of comparison
    // readings. Of the covariance of the values, the mean needs the sum of
    // all its terms and the sample variance its trace as well:
    //   var(mean) = 1'C1 / n^2,  E[s^2] = (tr C - 1'C1 / n) / (n - 1),
    // for the photon covariance and for a unit variance of every reading.
    std::vector<double> weight(comparisonVariances.size(), 0.0);
    double photonTrace = 0, unitTrace = 0, mean = 0;
    for (const DifferentialValue& v : values) {
        double before = v.WeightBefore, after = 1 - v.WeightBefore;
        weight[v.ComparisonBefore] += before;
        weight[v.ComparisonAfter] += after;
        photonTrace += v.VariableVariance + before * before * comparisonVariances[v.ComparisonBefore] +
                       after * after * comparisonVariances[v.ComparisonAfter];
        unitTrace += 1 + before * before + after * after;
        mean += v.Value;
    }
    double photonSum = 0, unitSum = n;
    for (const DifferentialValue& v : values) photonSum += v.VariableVariance;
    for (std::size_t j = 0; j < weight.size(); ++j) {
        photonSum += weight[j] * weight[j] * comparisonVariances[j];
        unitSum += weight[j] * weight[j];
    }
    double photonVariance = photonSum / (n * n);
    e.Photon = std::sqrt(photonVariance);
    e.Quoted = e.Photon;
    if (values.size() < 2) return e;
    mean /= n;
    double squares = 0;
    for (const DifferentialValue& v : values) squares += (v.Value - mean) * (v.Value - mean);
    double sampleVariance = squares / (n - 1);
    e.Scatter = std::sqrt(sampleVariance / n);
    double photonExpected = (photonTrace - photonSum / n) / (n - 1);
    double unitExpected = (unitTrace - unitSum / n) / (n - 1);
    int degrees = static_cast<int>(values.size()) - 1;
    if (sampleVariance > photonExpected * ChiSquare95PerDegree(degrees) && unitExpected > 0) {
        // Noise beyond the counts' (scintillation, thin cloud), taken as
        // the same in every reading, from the part of the scatter the
        // photons leave unexplained.
        double extra = (sampleVariance - photonExpected) / unitExpected;
        e.Quoted = std::sqrt(photonVariance + extra * unitSum / (n * n));
        e.ScatterQuoted = true;
    }
    return e;
}

}  // namespace reduce
