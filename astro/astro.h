// The astronomy both the simulated sky and the reducer stand on: the site,
// star positions, Julian Dates, where a star stands in the sky, its airmass
// and the heliocentric correction. Time scales and coordinates come from
// ERFA; this module only puts them together the way photometry needs them.
//
// Units are in the names: hours of right ascension, degrees of declination,
// latitude, longitude and altitude, metres of height, days of Julian Date.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace astro {

struct Site {
    double Latitude = 0;     // degrees, north positive
    double Longitude = 0;    // degrees, east positive
    double Height = 0;       // metres above sea level
};

// A position of the J2000 catalogues (mean equator and equinox of J2000.0).
struct Equatorial {
    double RaHours = 0;
    double DecDegrees = 0;
};

struct Horizontal {
    double Altitude = 0;     // degrees above the horizon, without refraction
    double Azimuth = 0;      // degrees from north through east
};

// Julian Date (UTC) of a calendar date and the seconds since its midnight.
// Nothing for a date that does not exist or seconds outside 0 to 86400.
std::optional<double> JulianDateUtc(int year, int month, int day, double secondsOfDay);

// The calendar date of a "MM-DD-YYYY" text (the platform clock's form).
bool ParseClockDate(std::string_view text, int& year, int& month, int& day);

// Local apparent sidereal time in hours (0 to 24), taking UT1 = UTC.
double LocalSiderealTime(const Site& site, double jdUtc);

// Where a J2000 star stands at a moment: precession and nutation to the
// date, the hour angle from the apparent sidereal time with UT1 = UTC (good
// to a second of time, ample for airmass), no aberration or refraction.
Horizontal HorizontalAt(const Site& site, const Equatorial& star, double jdUtc);

// Airmass of a true (unrefracted) zenith distance by Young's formula (1994),
// which holds all the way to the horizon. Nothing at or below the horizon.
std::optional<double> AirmassYoung(double zenithDegrees);

// Airmass by Hardie's polynomial in sec z (1962), the formula of the older
// reductions. It holds to a zenith distance of 85 degrees and gives nothing
// beyond, where it turns away from the true airmass.
std::optional<double> AirmassHardie(double zenithDegrees);

enum class AirmassFormula { Young, Hardie };
std::string_view AirmassFormulaName(AirmassFormula formula);   // "Young (1994)", "Hardie (1962)"

// The airmass of a star at a moment: Young's formula at its zenith distance.
std::optional<double> AirmassAt(const Site& site, const Equatorial& star, double jdUtc);

// The precession-nutation matrix and the sidereal time of a site for the
// middle of one hour of UTC (the hour counted as JD x 24, whole).
struct HourFrame {
    double Hour = -1;
    double Jd = 0;            // the middle of that hour
    double Sidereal = 0;      // local apparent sidereal time then, radians
    double Rnpb[3][3] = {};
};
HourFrame MakeHourFrame(const Site& site, double hour);

// The hour frames of one site, each made once for all the AirmassFrames
// (on any thread) that share them: the threads of a reduction that each
// work out airmasses ask for the same hours. The latest hours are kept.
class HourFrames {
public:
    explicit HourFrames(const Site& site) : site_(site) {}
    HourFrame For(double hour);
    // Makes the frames of the hours from one moment to another (JD, UTC)
    // before they are asked for, at most MostAhead of them.
    void Prepare(double fromJd, double toJd);

    static constexpr std::size_t Kept = 256;
    static constexpr int MostAhead = 48;

private:
    Site site_;
    std::mutex mutex_;
    std::map<double, HourFrame> frames_;
};

// The airmass of many readings of one site, for a night's reduction: the
// precession and nutation to the date are worked out for the middle of
// each hour of UTC asked about (with the shorter nutation series, good to a
// milliarcsecond) and reused within it, as in half an hour they move a star
// by a few thousandths of an arcsecond; the sidereal time runs on from
// there at the sidereal rate (the Earth's rotation is uniform in UT1). The
// same airmass as AirmassAt to a part in a million, at a small part of its
// cost. A moment's airmass is the same whatever was asked before it, so any
// frame, on any thread, gives the same figure; frames that share their
// hours make each hour's once.
class AirmassFrame {
public:
    explicit AirmassFrame(const Site& site, AirmassFormula formula = AirmassFormula::Young,
                          std::shared_ptr<HourFrames> hours = nullptr);
    std::optional<double> AirmassAt(const Equatorial& star, double jdUtc);

private:
    Site site_;
    AirmassFormula formula_;
    std::shared_ptr<HourFrames> hours_;
    double sinLatitude_, cosLatitude_;
    // The stars of the frame at the date (the few of one sequence).
    struct Apparent {
        Equatorial PlaceJ2000;
        double Ra = 0;                   // radians, equator and equinox of the date
        double SinDec = 0, CosDec = 1;
    };
    Apparent apparent_[4];
    int apparentCount_ = 0, apparentNext_ = 0;
    HourFrame frame_;                    // Hour -1 before the first
};

// Heliocentric Julian Date: the JD (UTC) plus the light time from the Earth
// to the Sun along the line to the star (at most about 0.0058 day).
double HeliocentricJulianDate(double jdUtc, const Equatorial& star);

// Right ascension "hh:mm:ss.s" (or "hh mm ss.s", "hh:mm.m") or decimal hours
// "hh.hhhh"; 0 up to but not including 24 hours.
std::optional<double> ParseRightAscension(std::string_view text);
// Declination "+dd:mm:ss.s" (or blanks between the fields, "+dd:mm.m") or
// decimal degrees; -90 to +90. The sign belongs to the whole value, so
// "-00:30:00" is half a degree south.
std::optional<double> ParseDeclination(std::string_view text);
// Longitude east positive, "+ddd:mm:ss" or decimal degrees, -180 to +180.
std::optional<double> ParseLongitude(std::string_view text);

}  // namespace astro
