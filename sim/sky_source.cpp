#include "sim/sky_source.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "astro/apparent.h"
#include "sim/simboard_config.h"

namespace sim {

using astro::Band;

SkySource::SkySource(astro::SkyFile sky) : sky_(std::move(sky)) {}

void SkySource::PointAt(std::string_view object, bool sky) {
    pointed_ = true;
    onSky_ = sky;
    const astro::Star* star = sky ? nullptr : astro::FindStar(sky_, object);
    if (star != star_) airmassJd_ = 0;
    star_ = star;
    // A sky reading is taken just off the star pointed at last.
    if (!sky) beside_ = star;
}

void SkySource::PointAtPlace(const astro::Equatorial& j2000, bool moving, double radiusArcsec) {
    const astro::Star* nearest = nullptr;
    double best = radiusArcsec;
    if (!moving)
        for (const astro::Star& star : sky_.Stars) {
            double d = astro::SeparationArcsec(star.Position, j2000);
            if (d <= best) {
                best = d;
                nearest = &star;
            }
        }
    pointed_ = true;
    onSky_ = nearest == nullptr;
    if (nearest != star_) airmassJd_ = 0;
    star_ = nearest;
}

std::optional<double> SkySource::Airmass(double jdUtc) const {
    if (airmassJd_ == 0 || std::fabs(jdUtc - airmassJd_) > 1.0 / 86400) {
        airmass_ = astro::AirmassAt(sky_.Site, star_->Position, jdUtc);
        airmassJd_ = jdUtc;
    }
    return airmass_;
}

SkyLight SkySource::LightAt(int position, double jdUtc) const {
    SkyLight light;
    if (!pointed_ || position < 1 || position > 10) return light;
    std::optional<Band> band = sky_.BandAtPosition[position];
    if (!band || (!onSky_ && !star_)) return light;
    const astro::BandTerms& terms = sky_.Bands[static_cast<int>(*band)];
    light.Known = true;
    const astro::Star* place = onSky_ ? beside_ : star_;
    double sky = place ? astro::SkyBackgroundAt(sky_, *band, place->Position) : terms.Sky;
    light.Sky = std::min(sky, MostPulsesPerSecond);
    if (onSky_) return light;

    std::optional<double> airmass = Airmass(jdUtc);
    if (!airmass) return light;   // below the horizon: only the sky
    // A colour the list does not give counts as 0: U as bright as B, R and
    // I as V.
    std::optional<double> magnitude = astro::MagnitudeAt(*star_, *band, jdUtc);
    if (!magnitude) {
        Band known = *band == Band::U ? Band::B : Band::V;
        magnitude = astro::MagnitudeAt(*star_, known, jdUtc);
    }
    double instrumental = *magnitude + (terms.Extinction + terms.Extinction2 * star_->Bv) * *airmass +
                          terms.ColourTerm * star_->Bv;
    // A zero point or a magnitude far off would give more light than any
    // photometer counts: it stops at the ceiling of the board's rates.
    light.Star = std::min(std::pow(10.0, -0.4 * (instrumental - terms.ZeroPoint)), MostPulsesPerSecond);
    light.Airmass = *airmass;

    for (const astro::Occultation& event : sky_.Occultations) {
        if (astro::FindStar(sky_, event.Star) != star_) continue;
        std::optional<double> day = astro::JulianDateUtc(event.Year, event.Month, event.Day, 0);
        if (!day) continue;
        double from = *day + event.Disappear / 86400.0;
        double to = *day + event.Reappear / 86400.0;
        if (to < from) to += 1;
        if (to <= jdUtc) continue;
        if (light.HiddenTo == light.HiddenFrom || from < light.HiddenFrom) {
            light.HiddenFrom = from;
            light.HiddenTo = to;
        }
    }
    return light;
}

double SkySource::ScintillationSigma(double airmass, double seconds) const {
    if (!sky_.Scintillation || airmass <= 0 || seconds <= 0) return 0;
    double sigma = 0.09 * std::pow(sky_.Aperture, -2.0 / 3.0) * std::pow(airmass, 1.75) *
                   std::exp(-sky_.Site.Height / 8000.0) / std::sqrt(2 * seconds);
    // The twinkling saturates: however small the aperture, the scatter stays
    // of the order of the light itself.
    return std::min(sigma, 1.0);
}

}  // namespace sim
