// The simulated sky behind the simulated photometer: what the telescope
// points at, and the light that reaches the photometer from it through a
// filter position at a moment. It knows the stars, the sky background (and
// its gradient across the sky), the first- and second-order extinction and
// the photometer's zero points and colour terms of SKY.CFG; the board turns
// its light into pulses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "astro/sky_file.h"

namespace sim {

struct SkyLight {
    // False when the sky has nothing to say (a filter position without a
    // band, an object not in the list, nothing pointed at yet): the board's
    // own rate of the position applies.
    bool Known = false;
    double Sky = 0;       // sky background, pulses per second at scale 1
    double Star = 0;      // the star's light, pulses per second at scale 1
    double Airmass = 0;   // of the star; 0 when there is no star or it is down
    // The star's light is gone from hiddenFrom to hiddenTo (JD, UTC); the
    // two are equal when no occultation lies ahead.
    double HiddenFrom = 0, HiddenTo = 0;
};

class SkySource {
public:
    explicit SkySource(astro::SkyFile sky);

    void PointAt(std::string_view object, bool sky);
    // A mount's pointing: the star of the list nearest the place, when it is
    // within the diaphragm's radius, and the sky; the sky alone when no star
    // is that close or the mount is still moving.
    void PointAtPlace(const astro::Equatorial& j2000, bool moving, double radiusArcsec);
    // The star in the diaphragm; nothing on the sky.
    const astro::Star* Star() const { return star_; }
    SkyLight LightAt(int position, double jdUtc) const;
    // The relative scatter scintillation gives the star's light in an
    // integration of that many seconds (Young's estimate from the aperture,
    // the airmass and the height of the site); 0 when the file turns it off.
    double ScintillationSigma(double airmass, double seconds) const;
    const astro::SkyFile& File() const { return sky_; }

private:
    std::optional<double> Airmass(double jdUtc) const;

    astro::SkyFile sky_;
    const astro::Star* star_ = nullptr;
    const astro::Star* beside_ = nullptr;   // the last star pointed at, where the sky is read
    bool pointed_ = false;    // anything pointed at yet
    bool onSky_ = false;
    // The airmass of the star pointed at, worked out at most once a second
    // of time: it changes by less than 0.0002 in a second, and the full
    // precession and nutation cost some 0.1 ms.
    mutable double airmassJd_ = 0;
    mutable std::optional<double> airmass_;
};

}  // namespace sim
