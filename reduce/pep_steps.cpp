// The reduction's arithmetic.
#include "reduce/pep_steps.h"

#include <cmath>

namespace reduce {

// Turns count rates into magnitudes, then differences, corrections and means, by small functions
// that keep no state, so the caller holds the order of the steps. Interpolated and
// InstrumentalMagnitude answer with an empty optional when there is no value to give; Combine
// leaves Mean at 0 for an empty list, so its caller must know that there were values.
std::optional<double> Interpolated(const std::optional<TimedValue>& before, const std::optional<TimedValue>& after,
                                   double jd) {
    if (!before && !after) return std::nullopt;
    if (!before) return after->Value;
    if (!after || after->Jd == before->Jd) return before->Value;
    // The test above keeps this divisor from zero. Readings of 2 at 10.0 and 4 at 10.4 give f =
    // 0.25 and 2.5 at 10.1; f is not clamped, so a jd outside the pair extrapolates.
    double f = (jd - before->Jd) / (after->Jd - before->Jd);
    return before->Value + f * (after->Value - before->Value);
}

double NetRate(double starRate, double skyRate) { return starRate - skyRate; }

std::optional<double> InstrumentalMagnitude(double netRate) {
    // Negated so that a NaN rate is turned away too.
    if (!(netRate > 0)) return std::nullopt;
    return -2.5 * std::log10(netRate);
}

double DifferentialMagnitude(double variable, double comparison) { return variable - comparison; }

double ExtinctionCorrected(double differential, double extinction, double airmassVariable,
                           double airmassComparison) {
    return differential - extinction * (airmassVariable - airmassComparison);
}

double SecondOrderTerm(double extinction2, double colour, double airmass, double colourComparison,
                       double airmassComparison) {
    return extinction2 * (colour * airmass - colourComparison * airmassComparison);
}

double TransformedV(double dv0, double epsilon, double dBV) { return dv0 + epsilon * dBV; }

double TransformedColour(double dbv0, double mu) { return mu * dbv0; }

// With epsilon -0.05 and mu 1.1 the factor is 0.95 * 1.1 - 1 = 0.045.
double TransformedB(double db0, double epsilon, double mu, double dbv0) {
    return db0 + ((1 + epsilon) * mu - 1) * dbv0;
}

Combined Combine(const std::vector<double>& values) {
    Combined c;
    if (values.empty()) return c;
    double sum = 0;
    for (double v : values) sum += v;
    c.Mean = sum / static_cast<double>(values.size());
    if (values.size() >= 2) {
        double squares = 0;
        for (double v : values) squares += (v - c.Mean) * (v - c.Mean);
        c.Scatter = std::sqrt(squares / static_cast<double>(values.size() - 1));
    }
    return c;
}

}  // namespace reduce
