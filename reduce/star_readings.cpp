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
    std::vector<const astro::Star*> starOf(log.names.objects.size(), nullptr);
    for (std::uint32_t o = 0; o < log.names.objects.size(); ++o)
        if (!log.names.objectIsSky[o]) starOf[o] = astro::FindStar(stars, log.names.objects[o]);
    std::vector<std::vector<std::uint32_t>> order(log.names.filters.size());
    for (std::uint32_t i = 0; i < log.visits.size(); ++i) order[log.visits[i].filter].push_back(i);
    auto where = [&](const Visit& v) {
        return log.names.objects[v.object] + " at " + log.names.files[v.file] + " line " + std::to_string(v.firstLine);
    };
    for (std::uint16_t f = 0; f < log.names.filters.size(); ++f) {
        std::optional<astro::Band> band = BandOfFilter(log.names.filters[f]);
        if (!band) continue;
        std::vector<std::uint32_t>& list = order[f];
        std::stable_sort(list.begin(), list.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return log.visits[a].jd < log.visits[b].jd; });
        // The star each sky reading belongs to: SKYNEXT to the star visit
        // after it, SKY and SKYLAST to the one before it (after it when
        // none is before), as in the sequences.
        constexpr std::uint32_t Nobody = UINT32_MAX;
        std::vector<std::uint32_t> owner(list.size(), Nobody);
        std::vector<std::size_t> awaiting;
        std::uint32_t lastStar = Nobody;
        for (std::size_t q = 0; q < list.size(); ++q) {
            const Visit& v = log.visits[list[q]];
            if (!log.names.objectIsSky[v.object]) {
                for (std::size_t k : awaiting) owner[k] = v.object;
                awaiting.clear();
                lastStar = v.object;
            } else if (log.names.objects[v.object] == "SKYNEXT" || lastStar == Nobody) {
                awaiting.push_back(q);
            } else {
                owner[q] = lastStar;
            }
        }
        // The nearest sky to position `at`, one way: the star's own, or
        // with `anyOwner` whichever star's.
        auto skyBeside = [&](std::size_t at, int direction, bool anyOwner) -> const Visit* {
            const Visit& star = log.visits[list[at]];
            for (auto q = static_cast<std::int64_t>(at) + direction;
                 q >= 0 && q < static_cast<std::int64_t>(list.size()); q += direction) {
                const Visit& v = log.visits[list[static_cast<std::size_t>(q)]];
                if (std::fabs(v.jd - star.jd) > FarthestSky) return nullptr;
                if (log.names.objectIsSky[v.object] && v.Usable() &&
                    (anyOwner || owner[static_cast<std::size_t>(q)] == star.object))
                    return &v;
            }
            return nullptr;
        };
        for (std::size_t at = 0; at < list.size(); ++at) {
            const Visit& v = log.visits[list[at]];
            const astro::Star* star = starOf[v.object];
            if (!star || !wanted(*star)) continue;
            if (!v.Usable()) {
                result.notes.push_back(where(v) + ": a count that cannot be used, the visit left out");
                continue;
            }
            const Visit* before = skyBeside(at, -1, false);
            const Visit* after = skyBeside(at, +1, false);
            if (!before && !after) {
                before = skyBeside(at, -1, true);
                after = skyBeside(at, +1, true);
                if (before || after)
                    result.notes.push_back(where(v) + ": no sky reading of its own, the sky read beside others used");
            }
            if (!before && !after) {
                result.notes.push_back(where(v) + ": no sky reading beside it, the visit left out");
                continue;
            }
            if (!before) before = after;
            if (!after) after = before;
            double w = InterpolationWeight(before->jd, after->jd, v.jd);
            double sky = w * before->rate + (1 - w) * after->rate;
            double skyVariance = w * w * RateVariance(before->rate, before->exposure) +
                                 (1 - w) * (1 - w) * RateVariance(after->rate, after->exposure);
            double net = NetRate(v.rate, sky);
            std::optional<double> m = InstrumentalMagnitude(net);
            std::optional<double> x = airmass(*star, v.jd);
            if (!m || !x) {
                result.notes.push_back(where(v) + (m ? ": below the horizon" : ": net rate not positive") +
                                       ", the visit left out");
                continue;
            }
            double variance = MagnitudeVariance(net, RateVariance(v.rate, v.exposure), skyVariance);
            result.readings.push_back({star, *band, &v, v.jd, *x, *m, std::sqrt(variance)});
        }
    }
    std::stable_sort(result.readings.begin(), result.readings.end(),
                     [](const StarReading& a, const StarReading& b) { return a.jd < b.jd; });
    return result;
}

}  // namespace reduce
