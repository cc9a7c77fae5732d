// The night's airmass frame gives the airmass of AirmassAt, over an hour
// within one frame and after jumps forwards and back, and the same figure
// for a moment whatever was asked before it.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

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

// Two frames asked the same moments in other orders give the same figures
// to the last bit: the reduction may ask them on any thread, in any order.
TEST(AirmassFrame, AMomentsAirmassDoesNotHangOnWhatWasAskedBefore) {
    const Site site{49.91, 14.78, 528};
    const Equatorial stars[] = {{22.486, 58.415}, {22.181, 58.201}, {22.251, 57.044}, {5.919, 7.407}, {18.615, 38.78}};
    const double start = *JulianDateUtc(2026, 1, 15, 17 * 3600.0);
    std::vector<std::pair<const Equatorial*, double>> asked;
    for (double minutes = 0; minutes < 600; minutes += 7.3)
        for (const Equatorial& star : stars) asked.emplace_back(&star, start + minutes / 1440);
    AirmassFrame forward(site), backward(site), inside(site);
    std::vector<std::optional<double>> first;
    for (const auto& [star, jd] : asked) first.push_back(forward.AirmassAt(*star, jd));
    for (std::size_t i = asked.size(); i-- > 0;) {
        // A moment from elsewhere in the night first, so no frame is reused.
        backward.AirmassAt(stars[i % 5], start + ((i * 37) % 600) / 1440.0);
        EXPECT_EQ(backward.AirmassAt(*asked[i].first, asked[i].second), first[i]) << i;
        EXPECT_EQ(inside.AirmassAt(*asked[i].first, asked[i].second), first[i]) << i;
    }
}

// Frames that share their hours, on two threads at once and over more
// hours than are kept, give the figures of a frame of their own.
TEST(AirmassFrame, FramesSharingTheirHoursGiveTheFiguresOfAFrameAlone) {
    const Site site{49.91, 14.78, 528};
    const Equatorial star{22.486, 58.415};
    const double start = *JulianDateUtc(2026, 1, 15, 17 * 3600.0);
    std::vector<double> moments;
    for (std::size_t i = 0; i < 2 * HourFrames::Kept; ++i) moments.push_back(start + i * 0.7 / 24);
    // And hours long let go, asked again.
    for (std::size_t i = 0; i < 50; ++i) moments.push_back(start + i * 0.7 / 24);
    AirmassFrame alone(site);
    std::vector<std::optional<double>> wanted;
    for (double jd : moments) wanted.push_back(alone.AirmassAt(star, jd));
    auto hours = std::make_shared<HourFrames>(site);
    std::vector<std::optional<double>> got[2];
    std::thread other([&] {
        AirmassFrame frame(site, AirmassFormula::Young, hours);
        for (std::size_t i = moments.size(); i-- > 0;) got[1].insert(got[1].begin(), frame.AirmassAt(star, moments[i]));
    });
    AirmassFrame frame(site, AirmassFormula::Young, hours);
    for (double jd : moments) got[0].push_back(frame.AirmassAt(star, jd));
    other.join();
    EXPECT_EQ(got[0], wanted);
    EXPECT_EQ(got[1], wanted);
}

}  // namespace
}  // namespace astro
