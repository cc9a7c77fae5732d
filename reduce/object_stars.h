// The star of the star list that each object of the visits names, looked
// up once for each: a night names a handful of objects many times.
#pragma once

#include <cstdint>
#include <vector>

#include "astro/sky_file.h"
#include "reduce/visits.h"

namespace reduce {

class ObjectStars {
public:
    // `names` grow as the visits come; they are read where Of is asked.
    ObjectStars(const VisitNames& names, const astro::SkyFile& stars) : names_(names), stars_(stars) {}
    // Nothing for a sky reading or a name the list does not hold.
    const astro::Star* Of(std::uint32_t object) const {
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

private:
    const VisitNames& names_;
    const astro::SkyFile& stars_;
    // By object, once looked up: a cache, whatever asks.
    mutable std::vector<const astro::Star*> starOf_;
    mutable std::vector<bool> looked_;
};

}  // namespace reduce
