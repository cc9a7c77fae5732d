// The uncertainty of a reduced magnitude from the photon statistics of every
// count used, weighed against the scatter of the sequence's values.
//
// A count of N pulses has the Poisson variance N, so a rate r (pulses per
// second at scale 1) taken over t seconds at scale s, N = r t s, has the
// variance r / (t s); a net
// rate (star less its sky, the sky interpolated between its readings) adds
// the variances of both, and the magnitude's is (1.0857 / net)^2 times
// that. A differential value v - c takes the variable's variance and the
// comparison's at the moment, interpolated as the value is; the mean of a
// sequence's values counts each comparison reading once with the whole
// weight the values gave it, since neighbouring values share it.
//
// The photon error is what the counts allow. Scintillation, cloud or
// guiding add to it: when the values scatter more than photon noise can
// explain (their sample variance above the 95 % point of chi-square times
// what the counts lead one to expect), the unexplained part is taken as a
// noise of the same size in every reading, variable's and comparison's,
// and carried into the mean through the same weights. So three values that
// agree by luck do not make a faint star precise, and a flickering night
// does not hide behind its counts.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace reduce {

// 2.5 / ln 10: magnitudes per relative error.
constexpr double MagnitudesPerRelativeError = 1.0857362047581294;

// The variance of a rate over its exposure (seconds times scale).
double RateVariance(double rate, double seconds);

// The interpolation weights of the reading before and after a moment: the
// share of `before` (1 when after is at the same moment or missing).
double InterpolationWeight(double jdBefore, double jdAfter, double jd);

// The variance (mag^2) of an instrumental magnitude from its net rate and
// the variances of the star's and the sky's rates.
double MagnitudeVariance(double netRate, double starVariance, double skyVariance);

// One differential value of a sequence: the variable's magnitude variance
// and the comparison readings it was interpolated from.
struct DifferentialValue {
    double Value = 0;
    double VariableVariance = 0;
    std::size_t ComparisonBefore = 0, ComparisonAfter = 0;   // indices into the comparison variances
    double WeightBefore = 1;                                 // the after one takes 1 - this
};

struct SequenceError {
    double Photon = 0;                 // standard error of the mean from the counts
    std::optional<double> Scatter;     // the values' standard error of the mean (two values or more)
    double Quoted = 0;
    bool ScatterQuoted = false;        // the values scattered beyond photon noise: the excess is in `quoted`
};

SequenceError CombineErrors(const std::vector<DifferentialValue>& values, const std::vector<double>& comparisonVariances);

// The errors of V and B transformed together from the observed b and v
// (pep_steps.h): dV = dv0 + epsilon mu d(b-v)0 and dB = db0 + ((1 +
// epsilon) mu - 1) d(b-v)0, the errors of v and b taken as independent.
std::pair<double, double> TransformedErrors(double errorV, double errorB, double epsilon, double mu);

// The 95 % point of chi-square over its degrees of freedom.
double ChiSquare95PerDegree(int degrees);

}  // namespace reduce
