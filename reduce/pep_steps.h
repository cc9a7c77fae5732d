// The arithmetic of single-channel differential photometry, one function a
// step, in the order the reduction takes them:
//   1. net rate: the star's counts per second at scale 1 less the sky's,
//      the sky interpolated in time between the sky readings around it;
//   2. instrumental magnitude -2.5 log10(net rate);
//   3. differential magnitude: the variable's less the comparison's, the
//      comparison interpolated in time between its readings around it;
//   4. first-order extinction with the differential airmass, and the
//      second-order term with the stars' colours;
//   5. transformation to the standard system (V with epsilon, B-V with mu);
//   6. the values of a sequence averaged, with their scatter.
#pragma once

#include <optional>
#include <vector>

namespace reduce {

// A value measured at a moment (Julian Date).
struct TimedValue {
    double Jd = 0;
    double Value = 0;
};

// The value at `jd` on the straight line between two readings; the one
// reading when only one is given (or both are at the same moment).
// Nothing when neither is.
std::optional<double> Interpolated(const std::optional<TimedValue>& before, const std::optional<TimedValue>& after,
                                   double jd);

// Step 1.
double NetRate(double starRate, double skyRate);
// Step 2. Nothing for a net rate that is not positive.
std::optional<double> InstrumentalMagnitude(double netRate);
// Step 3.
double DifferentialMagnitude(double variable, double comparison);
// Step 4: dm0 = dm - k' (X(var) - X(comp)).
double ExtinctionCorrected(double differential, double extinction, double airmassVariable,
                           double airmassComparison);
// Step 4's second order: k'' ((B-V) X - (B-V)c Xc), the colours those of
// the catalogue.
double SecondOrderTerm(double extinction2, double colour, double airmass, double colourComparison,
                       double airmassComparison);
// Step 5: dV = dv0 + epsilon d(B-V), and d(B-V) = mu d(b-v)0.
double TransformedV(double dv0, double epsilon, double dBV);
double TransformedColour(double dbv0, double mu);
// With both filters taken, b's values follow from dB = dV + d(B-V):
// dB = db0 + ((1 + epsilon) mu - 1) d(b-v)0, d(b-v)0 the mean db0 less the mean dv0.
double TransformedB(double db0, double epsilon, double mu, double dbv0);

// Step 6: the mean and the sample standard deviation (nothing for fewer
// than two values).
struct Combined {
    double Mean = 0;
    std::optional<double> Scatter;
};
Combined Combine(const std::vector<double>& values);

}  // namespace reduce
