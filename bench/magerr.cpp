// The quoted magnitude error against the true scatter: many simulated
// nights of one sequence C V C V C V C, each star reading three 10 s
// integrations with its own sky reading after it, counts drawn from Poisson
// (and, where asked, a scintillation of each integration), reduced as the
// reducer reduces them. Prints, per kind of night, the standard deviation
// of the nights' results (the true scatter), the root mean square of the
// quoted errors and their ratio, which should lie within 0.8 to 1.2, the
// photon error alone, and how often the scatter was beyond photon noise.
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "reduce/magnitude_errors.h"
#include "reduce/pep_steps.h"

namespace {

using namespace reduce;

struct Night {
    const char* What;
    double Variable, Comparison;   // magnitudes; 1 pulse per second at 20
    double Sky;                    // pulses per second
    double Scintillation;          // relative, of each integration
};

struct Reading {
    double Rate, Variance;
};

class Simulator {
public:
    explicit Simulator(unsigned seed) : Random(seed) {}

    // A visit of three integrations of `seconds`: its mean rate and the
    // rate variance the counts give.
    Reading Visit(double rate, double seconds, double scintillation) {
        double sum = 0;
        std::normal_distribution<double> flicker(1.0, scintillation);
        for (int i = 0; i < 3; ++i) {
            double mean = rate * seconds * (scintillation > 0 ? std::fmax(flicker(Random), 0.0) : 1.0);
            std::poisson_distribution<long> counts(mean);
            sum += static_cast<double>(counts(Random)) / seconds;
        }
        double r = sum / 3;
        return {r, RateVariance(r, 3 * seconds)};
    }

    std::mt19937_64 Random;
};

double Rate(double magnitude) { return std::pow(10.0, -0.4 * (magnitude - 20)); }

// One night: the mean differential value and its quoted error.
SequenceError ReduceOne(const Night& n, Simulator& sim, double& mean) {
    constexpr double Seconds = 10;
    std::vector<double> cMagnitude, cVariance;
    std::vector<double> vMagnitude, vVariance;
    // C V C V C V C: the comparisons at 0, 2, 4, 6; the variables between.
    for (int visit = 0; visit < 7; ++visit) {
        bool comparison = visit % 2 == 0;
        double star = comparison ? Rate(n.Comparison) : Rate(n.Variable);
        Reading s = sim.Visit(star + n.Sky, Seconds, n.Scintillation);
        Reading sky = sim.Visit(n.Sky, Seconds, 0);
        double net = NetRate(s.Rate, sky.Rate);
        double m = *InstrumentalMagnitude(net);
        double var = MagnitudeVariance(net, s.Variance, sky.Variance);
        (comparison ? cMagnitude : vMagnitude).push_back(m);
        (comparison ? cVariance : vVariance).push_back(var);
    }
    std::vector<DifferentialValue> values;
    mean = 0;
    for (std::size_t i = 0; i < vMagnitude.size(); ++i) {
        double c = 0.5 * cMagnitude[i] + 0.5 * cMagnitude[i + 1];
        values.push_back({vMagnitude[i] - c, vVariance[i], i, i + 1, 0.5});
        mean += (vMagnitude[i] - c) / static_cast<double>(vMagnitude.size());
    }
    return CombineErrors(values, cVariance);
}

}  // namespace

int main() {
    const Night nights[] = {
        {"bright pair, photon noise only", 8.5, 7.9, 300, 0},
        {"faint variable, bright sky", 13.8, 9.0, 800, 0},
        {"very faint variable", 15.2, 10.0, 400, 0},
        {"scintillation as large as photon noise", 13.0, 9.0, 300, 0.012},
        {"scintillation far above photon noise", 9.0, 8.5, 300, 0.02},
    };
    constexpr int Count = 20000;
    std::printf("%-40s %9s %9s %7s %9s %9s\n", "night", "true", "quoted", "ratio", "photon", "scatter%");
    for (const Night& n : nights) {
        Simulator sim(12345);
        double sum = 0, squares = 0, quoted = 0, photon = 0;
        int scatterQuoted = 0;
        for (int i = 0; i < Count; ++i) {
            double mean = 0;
            SequenceError e = ReduceOne(n, sim, mean);
            sum += mean;
            squares += mean * mean;
            quoted += e.Quoted * e.Quoted;
            photon += e.Photon * e.Photon;
            scatterQuoted += e.ScatterQuoted;
        }
        double average = sum / Count;
        double truth = std::sqrt(squares / Count - average * average);
        double rms = std::sqrt(quoted / Count);
        std::printf("%-40s %9.5f %9.5f %7.3f %9.5f %8.1f%%\n", n.What, truth, rms, rms / truth,
                    std::sqrt(photon / Count), 100.0 * scatterQuoted / Count);
    }
    return 0;
}
