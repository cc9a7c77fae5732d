// The airmass worked out as the visits are built: each star visit carries
// the very figure the reduction would find for its star at its time, by
// the formula asked, and a visit without a star in the list or above the
// horizon carries none.
#include <gtest/gtest.h>

#include <vector>

#include "reduce/visit_airmass.h"

namespace reduce {
namespace {

struct Kept : VisitSink {
    void OnVisit(const Visit& v) override { Visits.push_back(v); }
    void OnBreak(const VisitBreak&) override { ++Breaks; }
    std::vector<Visit> Visits;
    int Breaks = 0;
};

TEST(VisitAirmass, EachStarVisitCarriesTheReductionsAirmass) {
    astro::SkyFile stars;
    stars.Site = {49.91, 14.78, 528};
    auto add = [&](const char* name, double ra, double dec) {
        astro::Star s;
        s.Name = name;
        s.Position = {ra, dec};
        stars.Stars.push_back(s);
    };
    add("DEL CEP", 22.486, 58.415);
    add("ZET CEP", 22.181, 58.201);
    add("ALF TRA", 16.811, -69.028);   // never above the horizon there
    VisitNames names;
    for (const char* object : {"ZET CEP", "SKY", "DEL CEP", "NOT LISTED", "ALF TRA"}) {
        names.Objects.push_back(object);
        names.ObjectIsSky.push_back(std::string(object) == "SKY");
    }
    const double start = *astro::JulianDateUtc(2026, 1, 15, 17 * 3600.0);
    for (astro::AirmassFormula formula : {astro::AirmassFormula::Young, astro::AirmassFormula::Hardie}) {
        Kept kept;
        VisitAirmass airmass(names, stars, SiteAirmass(stars.Site, formula), kept);
        std::vector<Visit> given;
        for (int i = 0; i < 200; ++i) {
            Visit v;
            v.Object = static_cast<std::uint32_t>(i % 5);
            v.Jd = start + i * 4.7 / 1440;   // over hours, so over frames
            given.push_back(v);
            airmass.OnVisit(v);
        }
        airmass.OnBreak(VisitBreak{});
        ASSERT_EQ(kept.Visits.size(), given.size());
        EXPECT_EQ(kept.Breaks, 1);
        // The reduction's own frame, asked in another order.
        AirmassOf reduction = SiteAirmass(stars.Site, formula);
        for (std::size_t i = given.size(); i-- > 0;) {
            const Visit& v = kept.Visits[i];
            EXPECT_EQ(v.Jd, given[i].Jd);
            const astro::Star* star = astro::FindStar(stars, names.Objects[v.Object]);
            double expected = star && !names.ObjectIsSky[v.Object] ? reduction(*star, v.Jd).value_or(0) : 0;
            EXPECT_EQ(v.StarAirmass, expected) << names.Objects[v.Object] << " at visit " << i;
            if (names.Objects[v.Object] == "DEL CEP") {
                EXPECT_GT(v.StarAirmass, 1) << i;
            }
        }
    }
}

}  // namespace
}  // namespace reduce
