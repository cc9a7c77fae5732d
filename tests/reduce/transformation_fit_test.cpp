// Transformation coefficients from made-up standards whose instrumental
// magnitudes follow known epsilon, mu and psi, and all-sky magnitudes of a
// programme star from them.
#include "reduce/transformation_fit.h"

#include <gtest/gtest.h>

#include <random>

#include "astro/sky_file.h"

namespace reduce {
namespace {

constexpr double Epsilon = -0.045, Mu = 1.07, Psi = 0.96;
constexpr double ZetaV = 19.2, ZetaBV = -0.6, ZetaUB = -1.1;

// The outside-atmosphere readings a star of these colours gives.
StandardStar Read(const char* name, double v, double bv, double ub, double noise, std::mt19937& random) {
    std::normal_distribution<double> gauss(0, noise);
    StandardStar s{name, v, bv, ub, {}, {}, {}};
    s.v0 = v - Epsilon * bv - ZetaV + gauss(random);
    s.b0 = *s.v0 + bv / Mu + ZetaBV + gauss(random);
    s.u0 = *s.b0 + ub / Psi + ZetaUB + gauss(random);
    return s;
}

std::vector<StandardStar> Standards(double noise, unsigned seed) {
    std::mt19937 random(seed);
    return {Read("HR 1", 5.1, -0.12, -0.5, noise, random), Read("HR 2", 6.3, 0.31, 0.05, noise, random),
            Read("HR 3", 5.8, 0.64, 0.2, noise, random),  Read("HR 4", 4.9, 1.02, 0.9, noise, random),
            Read("HR 5", 6.6, 1.45, 1.6, noise, random),  Read("HR 6", 5.5, 0.05, -0.1, noise, random)};
}

TEST(TransformationFit, GivesBackEpsilonMuAndPsiWithinTheirErrors) {
    TransformationFit fit = FitTransformation(Standards(0.005, 3));
    ASSERT_TRUE(fit.epsilon && fit.mu && fit.psi);
    EXPECT_TRUE(fit.refusals.empty());
    EXPECT_NEAR(fit.epsilon->value, Epsilon, 3 * fit.epsilon->error);
    EXPECT_NEAR(fit.mu->value, Mu, 3 * fit.mu->error);
    EXPECT_NEAR(fit.psi->value, Psi, 3 * fit.psi->error);
    EXPECT_NEAR(fit.epsilon->zero, ZetaV, 3 * fit.epsilon->zeroError);
    EXPECT_GT(fit.epsilon->error, 0.001);
    EXPECT_LT(fit.epsilon->error, 0.02);
    EXPECT_EQ(fit.epsilon->stars, 6);
    ASSERT_EQ(fit.residuals.size(), 6u);
    EXPECT_EQ(fit.residuals[3].star, "HR 4");
    EXPECT_LT(std::fabs(*fit.residuals[3].v), 0.02);
    EXPECT_LT(*fit.rmsV, 0.01);

    // Noise-free, exactly; and the lines the star list reads back.
    TransformationFit exact = FitTransformation(Standards(0, 1));
    EXPECT_NEAR(exact.mu->value, Mu, 1e-9);
    astro::SkyFile list;
    std::string error;
    ASSERT_TRUE(astro::ParseSkyFile(StarListLines(exact), "REDUCE.CFG", list, error)) << error;
    EXPECT_EQ(list.epsilon, -0.045);
    EXPECT_EQ(list.mu, 1.07);
}

TEST(TransformationFit, AllSkyMagnitudesOfAProgrammeStar) {
    TransformationFit fit = FitTransformation(Standards(0, 1));
    std::mt19937 random(9);
    StandardStar star = Read("X", 9.37, 0.83, 0.4, 0, random);
    AllSkyResult r = AllSkyMagnitudes(fit, star.v0, star.b0, std::nullopt);
    ASSERT_TRUE(r.v && r.bv && r.b);
    EXPECT_NEAR(*r.v, 9.37, 1e-9);
    EXPECT_NEAR(*r.bv, 0.83, 1e-9);
    EXPECT_NEAR(*r.b, 10.20, 1e-9);
    // V alone takes the catalogue's colour.
    AllSkyResult vOnly = AllSkyMagnitudes(fit, star.v0, std::nullopt, 0.83);
    EXPECT_NEAR(*vOnly.v, 9.37, 1e-9);
    EXPECT_FALSE(vOnly.b);
    EXPECT_FALSE(AllSkyMagnitudes(fit, star.v0, std::nullopt, std::nullopt).v);
}

TEST(TransformationFit, RefusesTooFewStandardsOrTooNarrowColours) {
    std::mt19937 random(1);
    std::vector<StandardStar> two = {Read("A", 5, 0.1, 0, 0, random), Read("B", 6, 1.1, 0, 0, random)};
    TransformationFit fit = FitTransformation(two);
    EXPECT_FALSE(fit.epsilon);
    ASSERT_EQ(fit.refusals.size(), 3u);
    EXPECT_EQ(fit.refusals[0], "epsilon: 2 standard stars read, 3 at least are needed");

    std::vector<StandardStar> alike = {Read("A", 5, 0.50, 0, 0, random), Read("B", 6, 0.60, 0, 0, random),
                                       Read("C", 7, 0.70, 0, 0, random)};
    alike[2].b0.reset();   // no B reading of C: mu has two stars
    fit = FitTransformation(alike);
    EXPECT_EQ(fit.refusals[0], "epsilon: the standards' B-V span 0.20, less than 0.30");
    EXPECT_EQ(fit.refusals[1], "mu: 2 standard stars read, 3 at least are needed");
}

}  // namespace
}  // namespace reduce
