// The night's airmass frame gives the airmass of AirmassAt, over an hour
// within one frame and after jumps forwards and back.
#include <gtest/gtest.h>

#include "astro/astro.h"

namespace astro {
namespace {

TEST(AirmassFrame, GivesTheAirmassOfAirmassAt) {
    const Site site{49.91, 14.78, 528};
    const Equatorial stars[] = {{22.486, 58.415}, {5.919, 7.407}, {18.615, 38.78}};
    const double start = *JulianDateUtc(2026, 1, 15, 17 * 3600.0);
    AirmassFrame frame(site);
    // Minutes from the start: within the hour of one frame, then on and back.
    for (double minutes : {0.0, 1.0, 30.0, 59.9, 61.0, 180.0, 181.5, -600.0, 43200.0}) {
        double jd = start + minutes / 1440;
        for (const Equatorial& star : stars) {
            std::optional<double> full = AirmassAt(site, star, jd);
            std::optional<double> fast = frame.AirmassAt(star, jd);
            ASSERT_EQ(full.has_value(), fast.has_value()) << minutes;
            if (full) {
                EXPECT_NEAR(*fast, *full, 1e-6 * *full) << minutes << " min, RA " << star.RaHours;
            }
        }
    }
}

}  // namespace
}  // namespace astro
