/*
 * Turns the visits of wanted stars into instrumental magnitudes with the sky taken off. Visits are
 * parted by filter and put in time order, each sky reading is given to a star, and each wanted
 * visit then takes its sky level from the readings beside it. A visit that fails on the way leaves
 * a note in place of a reading. The readings point into the log and the star list, so both must
 * outlive the result.
 */
#include "reduce/star_readings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "reduce/magnitude_errors.h"
#include "reduce/pep_steps.h"

namespace reduce {

StarReadings ReadStars(const VisitLog& log, const astro::SkyFile& stars, const AirmassOf& airmass,
                       const std::function<bool(const astro::Star&)>& wanted) {
    StarReadings result;
    // Indexed by object, so each name is looked up once however many visits it has. Sky names keep
    // a null entry, and null makes the main loop pass a visit over.
    std::vector<const astro::Star*> starOf(log.Names.Objects.size(), nullptr);
    for (std::uint32_t o = 0; o < log.Names.Objects.size(); ++o)
        if (!log.Names.ObjectIsSky[o]) starOf[o] = astro::FindStar(stars, log.Names.Objects[o]);
    std::vector<std::vector<std::uint32_t>> order(log.Names.Filters.size());
    for (std::uint32_t i = 0; i < log.Visits.size(); ++i) order[log.Visits[i].Filter].push_back(i);
    auto where = [&](const Visit& v) {
        return log.Names.Objects[v.Object] + " at " + log.Names.Files[v.File] + " line " + std::to_string(v.FirstLine);
    };
    for (std::uint16_t f = 0; f < log.Names.Filters.size(); ++f) {
        std::optional<astro::Band> band = BandOfFilter(log.Names.Filters[f]);
        if (!band) continue;
        std::vector<std::uint32_t>& list = order[f];
        // Stable, so visits with equal times keep their order in the log, which settles the star a
        // sky reading goes to.
        std::stable_sort(list.begin(), list.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return log.Visits[a].Jd < log.Visits[b].Jd; });
        // The star each sky reading belongs to: SKYNEXT to the star visit
        // after it, SKY and SKYLAST to the one before it (after it when
        // none is before), as in the sequences.
        constexpr std::uint32_t Nobody = UINT32_MAX;
        std::vector<std::uint32_t> owner(list.size(), Nobody);
        // Positions in the list of sky readings whose star is still to come. With SKYNEXT at 0 and
        // a star at 1, position 0 waits and is then given that star. Readings still waiting at the
        // end keep Nobody, so only an anyOwner search finds them.
        std::vector<std::size_t> awaiting;
        std::uint32_t lastStar = Nobody;
        for (std::size_t q = 0; q < list.size(); ++q) {
            const Visit& v = log.Visits[list[q]];
            if (!log.Names.ObjectIsSky[v.Object]) {
                for (std::size_t k : awaiting) owner[k] = v.Object;
                awaiting.clear();
                lastStar = v.Object;
            } else if (log.Names.Objects[v.Object] == "SKYNEXT" || lastStar == Nobody) {
                awaiting.push_back(q);
            } else {
                owner[q] = lastStar;
            }
        }
        // The nearest sky to position `at`, one way: the star's own, or
        // with `anyOwner` whichever star's.
        auto skyBeside = [&](std::size_t at, int direction, bool anyOwner) -> const Visit* {
            const Visit& star = log.Visits[list[at]];
            // Signed, so that stepping back from position 0 gives -1 and ends the loop instead of
            // wrapping round.
            for (auto q = static_cast<std::int64_t>(at) + direction;
                 q >= 0 && q < static_cast<std::int64_t>(list.size()); q += direction) {
                const Visit& v = log.Visits[list[static_cast<std::size_t>(q)]];
                // The list is in time order, so everything beyond this visit is further off still.
                if (std::fabs(v.Jd - star.Jd) > FarthestSky) return nullptr;
                if (log.Names.ObjectIsSky[v.Object] && v.Usable() &&
                    (anyOwner || owner[static_cast<std::size_t>(q)] == star.Object))
                    return &v;
            }
            return nullptr;
        };
        for (std::size_t at = 0; at < list.size(); ++at) {
            const Visit& v = log.Visits[list[at]];
            const astro::Star* star = starOf[v.Object];
            if (!star || !wanted(*star)) continue;
            if (!v.Usable()) {
                result.Notes.push_back(where(v) + ": a count that cannot be used, the visit left out");
                continue;
            }
            // One sky reading of the star's own, on either side, is enough to keep the others'
            // out.
            const Visit* before = skyBeside(at, -1, false);
            const Visit* after = skyBeside(at, +1, false);
            if (!before && !after) {
                before = skyBeside(at, -1, true);
                after = skyBeside(at, +1, true);
                if (before || after)
                    result.Notes.push_back(where(v) + ": no sky reading of its own, the sky read beside others used");
            }
            if (!before && !after) {
                result.Notes.push_back(where(v) + ": no sky reading beside it, the visit left out");
                continue;
            }
            // With sky on one side only, both ends are the same visit, and any finite weight gives
            // back its rate.
            if (!before) before = after;
            if (!after) after = before;
            double w = InterpolationWeight(before->Jd, after->Jd, v.Jd);
            // The weight is the earlier reading's share: 0.75 with rates 10 and 14 gives 11. The
            // variances take the squares of the shares, here 0.5625 and 0.0625.
            double sky = w * before->Rate + (1 - w) * after->Rate;
            double skyVariance = w * w * RateVariance(before->Rate, before->Exposure) +
                                 (1 - w) * (1 - w) * RateVariance(after->Rate, after->Exposure);
            double net = NetRate(v.Rate, sky);
            std::optional<double> m = InstrumentalMagnitude(net);
            std::optional<double> x = airmass(*star, v.Jd);
            if (!m || !x) {
                result.Notes.push_back(where(v) + (m ? ": below the horizon" : ": net rate not positive") +
                                       ", the visit left out");
                continue;
            }
            double variance = MagnitudeVariance(net, RateVariance(v.Rate, v.Exposure), skyVariance);
            result.Readings.push_back({star, *band, &v, v.Jd, *x, *m, std::sqrt(variance)});
        }
    }
    // The readings were gathered filter by filter; this puts all filters into one order of time.
    std::stable_sort(result.Readings.begin(), result.Readings.end(),
                     [](const StarReading& a, const StarReading& b) { return a.Jd < b.Jd; });
    return result;
}

}  // namespace reduce
