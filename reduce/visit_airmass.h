// The airmass of each star visit, worked out as the visit is built, before
// it is handed to the thread that reduces it: that thread is the one the
// whole night waits on, and a visit's own airmass is most of what it would
// otherwise work out itself. The airmass frame gives a moment's airmass
// whatever was asked before it, so the figure is the one the reduction
// would have found. A visit of a sky reading, of a star not in the list or
// below the horizon is handed on without one, and the reduction works it
// out (or says why it cannot).
#pragma once

#include "astro/sky_file.h"
#include "reduce/object_stars.h"
#include "reduce/pep_reduction.h"
#include "reduce/visits.h"

namespace reduce {

class VisitAirmass : public VisitSink {
public:
    // `names` are the builder's; `airmass` is this side's own.
    VisitAirmass(const VisitNames& names, const astro::SkyFile& stars, AirmassOf airmass, VisitSink& to);

    void OnVisit(const Visit& v) override;
    void OnBreak(const VisitBreak& b) override { to_.OnBreak(b); }

private:
    ObjectStars starOf_;
    AirmassOf airmass_;
    VisitSink& to_;
};

}  // namespace reduce
