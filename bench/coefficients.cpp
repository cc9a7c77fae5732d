// The night's coefficients given back from simulated nights: many nights
// of the same plan (delta Cephei against zeta Cephei through V and B every
// 40 minutes from 17 to 03 UT, and five standard stars after each
// sequence), each with its own photon noise, reduced as the reducer
// reduces them. Prints, per coefficient, the value put into the simulated
// sky, the mean of the nights' fits, the true scatter of the fits, the rms
// of their quoted errors, the ratio of the two, and how many nights had the
// fit within two quoted errors of the truth; and the same of the reported
// magnitudes of delta Cephei (less the simulated sky's) against their
// MAGERR.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "reduce/night_coefficients.h"
#include "reduce/night_extinction.h"
#include "reduce/night_reader.h"
#include "reduce/star_readings.h"
#include "tests/reduce/simulated_photometry.h"

namespace {

using namespace reduce;

struct Tally {
    const char* What;
    double Truth;
    std::vector<double> Values, Errors;

    void Print() const {
        double n = static_cast<double>(Values.size()), mean = 0, squares = 0, quoted = 0;
        int within = 0;
        for (std::size_t i = 0; i < Values.size(); ++i) {
            mean += Values[i] / n;
            quoted += Errors[i] * Errors[i] / n;
            within += std::fabs(Values[i] - Truth) <= 2 * Errors[i];
        }
        for (double v : Values) squares += (v - mean) * (v - mean);
        double scatter = std::sqrt(squares / (n - 1));
        std::printf("%-8s %8.4f %8.4f %8.4f %8.4f %7.2f %8.0f%%\n", What, Truth, mean, scatter, std::sqrt(quoted),
                    std::sqrt(quoted) / scatter, 100.0 * within / n);
    }
};

}  // namespace

int main(int argc, char** argv) {
    int nights = argc > 1 ? std::atoi(argv[1]) : 100;
    astro::SkyFile sky;
    std::string error;
    if (!astro::ParseSkyFile(testing::CoefficientNightSky(), "SKY.CFG", sky, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "km-coefficients-XXXXXX").string();
    std::filesystem::path dir = mkdtemp(pattern.data());
    std::string file = (dir / "NIGHT.RAW").string();
    AirmassOf airmass = SiteAirmass(sky.Site);
    Tally kV{"k' V", 0.20, {}, {}}, kB{"k' B", 0.32, {}, {}}, k2V{"k'' V", 0, {}, {}}, k2B{"k'' B", 0, {}, {}};
    Tally epsilon{"epsilon", -0.03, {}, {}}, mu{"mu", 1 / 1.02, {}, {}};
    // Each reported magnitude less the simulated sky's at its moment, with its MAGERR.
    Tally magV{"V - true", 0, {}, {}}, magB{"B - true", 0, {}, {}};
    for (int night = 0; night < nights; ++night) {
        std::ofstream(file, std::ios::binary) << testing::CoefficientNight(sky, 1000u + static_cast<unsigned>(night), true);
        VisitBuilder visits;
        if (!ReadNight({file}, visits, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        VisitLog log = visits.Finish();
        Reduction reduction = ReduceNight(log, sky, airmass);
        StarReadings standards = ReadStars(log, sky, airmass, [](const astro::Star& s) {
            return s.Role == astro::StarRole::Standard;
        });
        for (const SequenceResult& s : reduction.Sequences) {
            if (!s.Error) continue;
            Tally& t = s.Band == astro::Band::V ? magV : magB;
            t.Values.push_back(s.Magnitude - *astro::MagnitudeAt(*s.Variable, s.Band, s.Jd));
            t.Errors.push_back(*s.Error);
        }
        std::vector<BandExtinction> bands = NightExtinction(reduction, standards.Readings, sky);
        for (const BandExtinction& b : bands) {
            if (!b.Fit.Fitted) continue;
            bool v = b.Band == astro::Band::V;
            (v ? kV : kB).Values.push_back(b.Fit.FirstOrder);
            (v ? kV : kB).Errors.push_back(b.Fit.FirstOrderError);
            if (b.Fit.SecondOrderError) {
                (v ? k2V : k2B).Values.push_back(b.Fit.SecondOrder);
                (v ? k2V : k2B).Errors.push_back(*b.Fit.SecondOrderError);
            }
        }
        TransformationFit t = NightTransformation(standards.Readings, sky, bands);
        if (t.Epsilon) {
            epsilon.Values.push_back(t.Epsilon->Value);
            epsilon.Errors.push_back(t.Epsilon->Error);
        }
        if (t.Mu) {
            mu.Values.push_back(t.Mu->Value);
            mu.Errors.push_back(t.Mu->Error);
        }
    }
    std::filesystem::remove_all(dir);
    std::printf("%d simulated nights with photon noise\n", nights);
    std::printf("%-8s %8s %8s %8s %8s %7s %9s\n", "", "put in", "mean", "scatter", "quoted", "ratio", "within 2e");
    for (const Tally* t : {&kV, &kB, &k2V, &k2B, &epsilon, &mu, &magV, &magB}) t->Print();
    return 0;
}
