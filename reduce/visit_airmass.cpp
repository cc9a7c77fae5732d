/*
 * Fills in the airmass of each known star on a copy of its visit before passing it on.
 */
#include "reduce/visit_airmass.h"

#include <utility>

namespace reduce {

VisitAirmass::VisitAirmass(const VisitNames& names, const astro::SkyFile& stars, AirmassOf airmass, VisitSink& to)
    : starOf_(names, stars), airmass_(std::move(airmass)), to_(to) {}

void VisitAirmass::OnVisit(const Visit& v) {
    const astro::Star* star = starOf_.Of(v.Object);
    if (!star) {
        to_.OnVisit(v);
        return;
    }
    Visit with = v;
    // Zero stands for no airmass, as a real one is not below about 1.
    with.StarAirmass = airmass_(*star, v.Jd).value_or(0);
    to_.OnVisit(with);
}

}  // namespace reduce
