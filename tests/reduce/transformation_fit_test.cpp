// Transformation coefficients from made-up standards whose instrumental
// magnitudes follow known epsilon, mu and psi, and all-sky magnitudes of a
// programme star from them.
#include "reduce/transformation_fit.h"

#include <gtest/gtest.h>

#include <random>

#include "astro/sky_file.h"

namespace reduce {
namespace {

// Mu and Psi lie on either side of 1 and Epsilon is below 0, so a coefficient used upside down or
// with its sign turned gives other magnitudes.
constexpr double Epsilon = -0.045, Mu = 1.07, Psi = 0.96;
constexpr double ZetaV = 19.2, ZetaBV = -0.6, ZetaUB = -1.1;

// The outside-atmosphere readings a star of these colours gives.
StandardStar Read(const char* name, double v, double bv, double ub, double noise, std::mt19937& random) {
    std::normal_distribution<double> gauss(0, noise);
    StandardStar s{name, v, bv, ub, {}, {}, {}};
    s.V0 = v - Epsilon * bv - ZetaV + gauss(random);
    // Built on the V0 just drawn, noise included, so V0's noise cancels in B0 - V0 and the index
    // carries a single draw. HR 4 without noise: V0 = 4.9 + 0.0459 - 19.2 = -14.2541, B0 =
    // -14.2541 + 1.02 / 1.07 - 0.6 = -13.9008.
    s.B0 = *s.V0 + bv / Mu + ZetaBV + gauss(random);
    s.U0 = *s.B0 + ub / Psi + ZetaUB + gauss(random);
    return s;
}

std::vector<StandardStar> Standards(double noise, unsigned seed) {
    std::mt19937 random(seed);
    // A braced list is evaluated from left to right, so the order in which the stars draw their
    // noise is fixed. B-V runs from -0.12 to 1.45, far wider than the 0.30 the fit asks for.
    return {Read("HR 1", 5.1, -0.12, -0.5, noise, random), Read("HR 2", 6.3, 0.31, 0.05, noise, random),
            Read("HR 3", 5.8, 0.64, 0.2, noise, random),  Read("HR 4", 4.9, 1.02, 0.9, noise, random),
            Read("HR 5", 6.6, 1.45, 1.6, noise, random),  Read("HR 6", 5.5, 0.05, -0.1, noise, random)};
}

TEST(TransformationFit, GivesBackEpsilonMuAndPsiWithinTheirErrors) {
    TransformationFit fit = FitTransformation(Standards(0.005, 3));
    ASSERT_TRUE(fit.Epsilon && fit.Mu && fit.Psi);
    EXPECT_TRUE(fit.Refusals.empty());
    EXPECT_NEAR(fit.Epsilon->Value, Epsilon, 3 * fit.Epsilon->Error);
    EXPECT_NEAR(fit.Mu->Value, Mu, 3 * fit.Mu->Error);
    EXPECT_NEAR(fit.Psi->Value, Psi, 3 * fit.Psi->Error);
    EXPECT_NEAR(fit.Epsilon->Zero, ZetaV, 3 * fit.Epsilon->ZeroError);
    // An error blown up would let the limits of three errors pass, so it is bounded too: a scatter
    // of 0.005 over these six colours gives a straight line's slope an error near 0.0037.
    EXPECT_GT(fit.Epsilon->Error, 0.001);
    EXPECT_LT(fit.Epsilon->Error, 0.02);
    EXPECT_EQ(fit.Epsilon->Stars, 6);
    ASSERT_EQ(fit.Residuals.size(), 6u);
    EXPECT_EQ(fit.Residuals[3].Star, "HR 4");
    EXPECT_LT(std::fabs(*fit.Residuals[3].V), 0.02);
    EXPECT_LT(*fit.RmsV, 0.01);

    // Noise-free, exactly; and the lines the star list reads back.
    TransformationFit exact = FitTransformation(Standards(0, 1));
    EXPECT_NEAR(exact.Mu->Value, Mu, 1e-9);
    astro::SkyFile list;
    std::string error;
    ASSERT_TRUE(astro::ParseSkyFile(StarListLines(exact), "REDUCE.CFG", list, error)) << error;
    EXPECT_EQ(list.Epsilon, -0.045);
    EXPECT_EQ(list.Mu, 1.07);
}

TEST(TransformationFit, AllSkyMagnitudesOfAProgrammeStar) {
    TransformationFit fit = FitTransformation(Standards(0, 1));
    std::mt19937 random(9);
    StandardStar star = Read("X", 9.37, 0.83, 0.4, 0, random);
    // With no catalogue colour, B-V has to come from B0 - V0 through mu: 1.07 * (0.1757 + 0.6) =
    // 0.83, which then enters the epsilon term of V.
    AllSkyResult r = AllSkyMagnitudes(fit, star.V0, star.B0, std::nullopt);
    ASSERT_TRUE(r.V && r.Bv && r.B);
    EXPECT_NEAR(*r.V, 9.37, 1e-9);
    EXPECT_NEAR(*r.Bv, 0.83, 1e-9);
    EXPECT_NEAR(*r.B, 10.20, 1e-9);
    // V alone takes the catalogue's colour.
    AllSkyResult vOnly = AllSkyMagnitudes(fit, star.V0, std::nullopt, 0.83);
    EXPECT_NEAR(*vOnly.V, 9.37, 1e-9);
    EXPECT_FALSE(vOnly.B);
    // Without a B reading or a catalogue colour the epsilon term has no B-V, so V stays empty
    // rather than uncorrected.
    EXPECT_FALSE(AllSkyMagnitudes(fit, star.V0, std::nullopt, std::nullopt).V);
}

TEST(TransformationFit, RefusesTooFewStandardsOrTooNarrowColours) {
    std::mt19937 random(1);
    // Colours of 0.1 and 1.1 span 1.0, so it is the count that refuses this fit.
    std::vector<StandardStar> two = {Read("A", 5, 0.1, 0, 0, random), Read("B", 6, 1.1, 0, 0, random)};
    TransformationFit fit = FitTransformation(two);
    EXPECT_FALSE(fit.Epsilon);
    ASSERT_EQ(fit.Refusals.size(), 3u);
    EXPECT_EQ(fit.Refusals[0], "epsilon: 2 standard stars read, 3 at least are needed");

    std::vector<StandardStar> alike = {Read("A", 5, 0.50, 0, 0, random), Read("B", 6, 0.60, 0, 0, random),
                                       Read("C", 7, 0.70, 0, 0, random)};
    alike[2].B0.reset();   // no B reading of C: mu has two stars
    // Epsilon still has three stars, since it needs no B reading, and fails on its span, 0.70 -
    // 0.50. The two stars left to mu span too little as well, but the count is tested first.
    fit = FitTransformation(alike);
    EXPECT_EQ(fit.Refusals[0], "epsilon: the standards' B-V span 0.20, less than 0.30");
    EXPECT_EQ(fit.Refusals[1], "mu: 2 standard stars read, 3 at least are needed");
}

}  // namespace
}  // namespace reduce
