#include "reduce/night_extinction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>
#include <utility>

#include "reduce/fixed_text.h"

namespace reduce {

std::optional<double> ColourFor(const astro::Star& star, astro::Band) { return star.bv; }

std::vector<BandExtinction> NightExtinction(const Reduction& reduction, const std::vector<StarReading>& standards,
                                            const astro::SkyFile& stars) {
    std::vector<BandExtinction> bands;
    auto bandOf = [&](astro::Band wanted) -> BandExtinction& {
        for (BandExtinction& e : bands)
            if (e.band == wanted) return e;
        bands.push_back({wanted, {}, {}});
        return bands.back();
    };
    std::set<std::tuple<std::uint16_t, std::uint32_t, astro::Band>> seen;   // file, first line, band
    for (const SequenceResult& s : reduction.sequences) {
        BandExtinction& band = bandOf(s.band);
        for (const ReducedVisit& v : s.visits) {
            if (v.role != ReducedVisit::Role::Comparison || !seen.insert({v.file, v.firstLine, v.band}).second) continue;
            if (!std::isfinite(v.airmass)) continue;
            band.points.push_back(
                {s.comparison->name, v.jd, v.airmass, v.instrumental, ColourFor(*s.comparison, s.band), v.error});
        }
    }
    for (const StarReading& r : standards)
        bandOf(r.band).points.push_back(
            {r.star->name, r.jd, r.airmass, r.instrumental, ColourFor(*r.star, r.band), r.error});
    std::sort(bands.begin(), bands.end(), [](const BandExtinction& a, const BandExtinction& b) { return a.band < b.band; });
    for (BandExtinction& e : bands) {
        ExtinctionSettings settings;
        settings.secondOrder = stars.bands[static_cast<std::size_t>(e.band)].extinction2;
        e.fit = FitExtinction(e.points, settings);
    }
    return bands;
}

std::vector<std::string> UseNightExtinction(const std::vector<BandExtinction>& bands, astro::SkyFile& stars) {
    std::vector<std::string> notes;
    for (const BandExtinction& e : bands) {
        double& k = stars.bands[static_cast<std::size_t>(e.band)].extinction;
        if (!e.fit.fitted) {
            notes.push_back(std::string("k' in ") + astro::BandLetter(e.band) + " kept at the star list's " +
                            Fixed(k, 3) + ": the night gives no fit");
            continue;
        }
        notes.push_back(std::string("k' in ") + astro::BandLetter(e.band) + " " + Fixed(e.fit.firstOrder, 3) +
                        " from the night, in place of the star list's " + Fixed(k, 3));
        k = e.fit.firstOrder;
        if (e.fit.secondOrderError) {
            double& k2 = stars.bands[static_cast<std::size_t>(e.band)].extinction2;
            notes.push_back(std::string("k'' in ") + astro::BandLetter(e.band) + " " + Fixed(e.fit.secondOrder, 3) +
                            " from the night, in place of the star list's " + Fixed(k2, 3));
            k2 = e.fit.secondOrder;
        }
    }
    return notes;
}

std::string DescribeExtinction(const std::vector<BandExtinction>& bands) {
    std::string text;
    for (const BandExtinction& e : bands) {
        const ExtinctionFit& f = e.fit;
        std::string head = std::string("extinction in ") + astro::BandLetter(e.band) + ": ";
        if (!f.fitted) {
            text += head + "no fit: " + f.refusal + "\n";
            continue;
        }
        text += head + "k' = " + Fixed(f.firstOrder, 4) + " +- " + Fixed(f.firstOrderError, 4);
        if (f.secondOrderError)
            text += ", k'' = " + Fixed(f.secondOrder, 4) + " +- " + Fixed(*f.secondOrderError, 4);
        else
            text += " (k'' held at " + Fixed(f.secondOrder, 3) + ")";
        text += " from " + std::to_string(e.points.size() - f.rejected.size()) + " readings of " +
                std::to_string(f.zeros.size()) + (f.zeros.size() == 1 ? " star" : " stars") + ", airmass " +
                Fixed(f.airmassFrom, 2) + " to " + Fixed(f.airmassTo, 2) + ", rms " + Fixed(f.rms, 4) + "\n";
        for (std::size_t i : f.rejected)
            text += "  left out: " + e.points[i].star + " at JD " + Fixed(e.points[i].jd, 5) + " (airmass " +
                    Fixed(e.points[i].airmass, 2) + "), far off the line\n";
    }
    return text;
}

}  // namespace reduce
