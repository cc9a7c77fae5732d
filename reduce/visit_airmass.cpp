#include "reduce/visit_airmass.h"

#include <utility>

namespace reduce {

VisitAirmass::VisitAirmass(const VisitNames& names, const astro::SkyFile& stars, AirmassOf airmass, VisitSink& to)
    : names_(names), stars_(stars), airmass_(std::move(airmass)), to_(to) {}

const astro::Star* VisitAirmass::StarOf(std::uint32_t object) {
    if (object >= starOf_.size()) {
        starOf_.resize(object + 1, nullptr);
        looked_.resize(object + 1, false);
    }
    if (!looked_[object]) {
        looked_[object] = true;
        if (!names_.ObjectIsSky[object]) starOf_[object] = astro::FindStar(stars_, names_.Objects[object]);
    }
    return starOf_[object];
}

void VisitAirmass::OnVisit(const Visit& v) {
    const astro::Star* star = StarOf(v.Object);
    if (!star) {
        to_.OnVisit(v);
        return;
    }
    Visit with = v;
    with.StarAirmass = airmass_(*star, v.Jd).value_or(0);
    to_.OnVisit(with);
}

}  // namespace reduce
