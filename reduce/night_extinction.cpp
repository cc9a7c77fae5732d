/*
 * Gathers extinction points band by band, from the comparison visits of the reduced sequences and
 * from the standard readings, and fits each band's points. The fits then either replace the
 * coefficients in a star list, with notes of what changed, or are put into words for printing.
 * NightExtinction has to run first, since the other two read the Fit it leaves in each
 * BandExtinction. Fit.Rejected holds indices into Points, so the points must keep their order once
 * fitted.
 */
#include "reduce/night_extinction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>
#include <utility>

#include "reduce/fixed_text.h"

namespace reduce {

std::optional<double> ColourFor(const astro::Star& star, astro::Band) { return star.Bv; }

std::vector<BandExtinction> NightExtinction(const Reduction& reduction, const std::vector<StarReading>& standards,
                                            const astro::SkyFile& stars) {
    std::vector<BandExtinction> bands;
    // Finds the band's entry or appends an empty one. The reference points into the vector, and a
    // later call may append and move the entries, so it must not be held across another call.
    auto bandOf = [&](astro::Band wanted) -> BandExtinction& {
        for (BandExtinction& e : bands)
            if (e.Band == wanted) return e;
        bands.push_back({wanted, {}, {}});
        return bands.back();
    };
    std::set<std::tuple<std::uint16_t, std::uint32_t, astro::Band>> seen;   // file, first line, band
    for (const SequenceResult& s : reduction.Sequences) {
        BandExtinction& band = bandOf(s.Band);
        for (const ReducedVisit& v : s.Visits) {
            if (v.Role != VisitRole::Comparison || !seen.insert({v.File, v.FirstLine, v.Band}).second) continue;
            if (!std::isfinite(v.Airmass)) continue;
            band.Points.push_back(
                {s.Comparison->Name, v.Jd, v.Airmass, v.Instrumental, ColourFor(*s.Comparison, s.Band), v.Error});
        }
    }
    for (const StarReading& r : standards)
        bandOf(r.Band).Points.push_back(
            {r.Star->Name, r.Jd, r.Airmass, r.Instrumental, ColourFor(*r.Star, r.Band), r.Error});
    // Bands were appended in the order first met; sorting gives the notes and printed lines an
    // order that does not depend on the input.
    std::sort(bands.begin(), bands.end(), [](const BandExtinction& a, const BandExtinction& b) { return a.Band < b.Band; });
    for (BandExtinction& e : bands) {
        ExtinctionSettings settings;
        settings.SecondOrder = stars.Bands[static_cast<std::size_t>(e.Band)].Extinction2;
        e.Fit = FitExtinction(e.Points, settings);
    }
    return bands;
}

std::vector<std::string> UseNightExtinction(const std::vector<BandExtinction>& bands, astro::SkyFile& stars) {
    std::vector<std::string> notes;
    for (const BandExtinction& e : bands) {
        double& k = stars.Bands[static_cast<std::size_t>(e.Band)].Extinction;
        if (!e.Fit.Fitted) {
            notes.push_back(std::string("k' in ") + astro::BandLetter(e.Band) + " kept at the star list's " +
                            Fixed(k, 3) + ": the night gives no fit");
            continue;
        }
        // The note quotes the old value through k, so it is built before the assignment: 0.250 in
        // the list and 0.231 fitted must read as 0.231 in place of 0.250.
        notes.push_back(std::string("k' in ") + astro::BandLetter(e.Band) + " " + Fixed(e.Fit.FirstOrder, 3) +
                        " from the night, in place of the star list's " + Fixed(k, 3));
        k = e.Fit.FirstOrder;
        // An error on k'' is the sign that it was fitted; without one it was held, and the star
        // list's value stays.
        if (e.Fit.SecondOrderError) {
            double& k2 = stars.Bands[static_cast<std::size_t>(e.Band)].Extinction2;
            notes.push_back(std::string("k'' in ") + astro::BandLetter(e.Band) + " " + Fixed(e.Fit.SecondOrder, 3) +
                            " from the night, in place of the star list's " + Fixed(k2, 3));
            k2 = e.Fit.SecondOrder;
        }
    }
    return notes;
}

std::string DescribeExtinction(const std::vector<BandExtinction>& bands) {
    std::string text;
    for (const BandExtinction& e : bands) {
        const ExtinctionFit& f = e.Fit;
        std::string head = std::string("extinction in ") + astro::BandLetter(e.Band) + ": ";
        if (!f.Fitted) {
            text += head + "no fit: " + f.Refusal + "\n";
            continue;
        }
        text += head + "k' = " + Fixed(f.FirstOrder, 4) + " +- " + Fixed(f.FirstOrderError, 4);
        if (f.SecondOrderError)
            text += ", k'' = " + Fixed(f.SecondOrder, 4) + " +- " + Fixed(*f.SecondOrderError, 4);
        else
            text += " (k'' held at " + Fixed(f.SecondOrder, 3) + ")";
        // Points still includes the rejected readings, so they are taken off: 24 points with 2
        // rejected print as 22 readings.
        text += " from " + std::to_string(e.Points.size() - f.Rejected.size()) + " readings of " +
                std::to_string(f.Zeros.size()) + (f.Zeros.size() == 1 ? " star" : " stars") + ", airmass " +
                Fixed(f.AirmassFrom, 2) + " to " + Fixed(f.AirmassTo, 2) + ", rms " + Fixed(f.Rms, 4) + "\n";
        for (std::size_t i : f.Rejected)
            text += "  left out: " + e.Points[i].Star + " at JD " + Fixed(e.Points[i].Jd, 5) + " (airmass " +
                    Fixed(e.Points[i].Airmass, 2) + "), far off the line\n";
    }
    return text;
}

}  // namespace reduce
