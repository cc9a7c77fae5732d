#include "astro/astro.h"

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "formats/numbers.h"

namespace astro {

namespace {

constexpr double DegToRad = ERFA_DD2R;
constexpr double HourToRad = ERFA_D2PI / 24.0;

// Splits a JD into the two parts ERFA wants: the day (at noon) and the rest,
// which keeps the fraction to the precision of the double.
void SplitJd(double jd, double& d1, double& d2) {
    d1 = std::floor(jd);
    d2 = jd - d1;
}

// Terrestrial Time of a UTC moment (leap seconds from ERFA's table). Before
// the table starts, or past a date ERFA cannot judge, it still gives its best
// value, which is what airmass needs.
void UtcToTt(double utc1, double utc2, double& tt1, double& tt2) {
    double tai1 = 0, tai2 = 0;
    eraUtctai(utc1, utc2, &tai1, &tai2);
    eraTaitt(tai1, tai2, &tt1, &tt2);
}

// Unit vector to a J2000 position.
void Direction(const Equatorial& star, double p[3]) {
    eraS2c(star.RaHours * HourToRad, star.DecDegrees * DegToRad, p);
}

// "dd:mm:ss.s", "dd mm ss.s", "dd:mm.m" or "dd.ddd" with an optional sign in
// front, as a signed number of units (hours or degrees). Leading fields are
// whole numbers, minutes and seconds below 60, only the last one decimal.
std::optional<double> Sexagesimal(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
        std::size_t next = text.find_first_not_of(' ');
        if (next == std::string_view::npos) return std::nullopt;
        text.remove_prefix(next);
    }
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find_first_of(": ", at);
        if (end == std::string_view::npos) end = text.size();
        fields.push_back(text.substr(at, end - at));
        if (end == text.size()) break;
        // Several blanks are one separator; a colon with blanks around it too.
        at = end;
        bool colon = false;
        while (at < text.size() && (text[at] == ' ' || text[at] == ':')) {
            if (text[at] == ':') {
                if (colon) return std::nullopt;
                colon = true;
            }
            ++at;
        }
        if (at == text.size()) return std::nullopt;
    }
    if (fields.size() > 3) return std::nullopt;
    double value = 0, scale = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string_view field = fields[i];
        if (field.empty() || field.front() == '+' || field.front() == '-') return std::nullopt;
        bool last = i + 1 == fields.size();
        if (!last && field.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        double part = 0;
        if (!formats::ParseNumber(field, part) || part < 0) return std::nullopt;
        if (i > 0 && part >= 60) return std::nullopt;
        value += part / scale;
        scale *= 60;
    }
    return negative ? -value : value;
}

// Young's formula of the cosine of the zenith distance.
std::optional<double> AirmassOfCosine(double c) {
    if (!(c > 0)) return std::nullopt;
    c = std::min(c, 1.0);
    double c2 = c * c, c3 = c2 * c;
    return (1.002432 * c2 + 0.148386 * c + 0.0096467) / (c3 + 0.149864 * c2 + 0.0102963 * c + 0.000303978);
}

// Hardie's polynomial of the cosine of the zenith distance.
std::optional<double> HardieOfCosine(double c) {
    constexpr double Limit = 0.08715574274765817;   // cos 85 degrees
    if (!(c >= Limit - 1e-12)) return std::nullopt;
    double s = 1.0 / std::min(c, 1.0) - 1.0;
    return 1.0 + s - 0.0018167 * s - 0.002875 * s * s - 0.0008083 * s * s * s;
}

std::optional<double> AirmassOfCosine(double c, AirmassFormula formula) {
    return formula == AirmassFormula::Hardie ? HardieOfCosine(c) : AirmassOfCosine(c);
}

}  // namespace

AirmassFrame::AirmassFrame(const Site& site, AirmassFormula formula, std::shared_ptr<HourFrames> hours)
    : site_(site),
      formula_(formula),
      hours_(std::move(hours)),
      sinLatitude_(std::sin(site.Latitude * DegToRad)),
      cosLatitude_(std::cos(site.Latitude * DegToRad)) {}

std::optional<double> JulianDateUtc(int year, int month, int day, double secondsOfDay) {
    if (!std::isfinite(secondsOfDay) || secondsOfDay < 0 || secondsOfDay > 86400) return std::nullopt;
    double djm0 = 0, djm = 0;
    if (eraCal2jd(year, month, day, &djm0, &djm) != 0) return std::nullopt;
    // Midnight is JD x.5; the day is taken as 86400 s long (a leap second's
    // day is 1/86400 longer, which no photometric JD can see).
    return djm0 + djm + secondsOfDay / 86400.0;
}

bool ParseClockDate(std::string_view text, int& year, int& month, int& day) {
    if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
    auto field = [&](std::size_t at, std::size_t length, int& value) {
        auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + length, value);
        return ec == std::errc() && end == text.data() + at + length;
    };
    return field(0, 2, month) && field(3, 2, day) && field(6, 4, year);
}

double LocalSiderealTime(const Site& site, double jdUtc) {
    double u1 = 0, u2 = 0, t1 = 0, t2 = 0;
    SplitJd(jdUtc, u1, u2);
    UtcToTt(u1, u2, t1, t2);
    double last = eraAnp(eraGst06a(u1, u2, t1, t2) + site.Longitude * DegToRad);
    return last / HourToRad;
}

Horizontal HorizontalAt(const Site& site, const Equatorial& star, double jdUtc) {
    double u1 = 0, u2 = 0, t1 = 0, t2 = 0;
    SplitJd(jdUtc, u1, u2);
    UtcToTt(u1, u2, t1, t2);
    // J2000 direction to the true equator and equinox of the date.
    double rnpb[3][3];
    eraPnm06a(t1, t2, rnpb);
    double p[3], q[3];
    Direction(star, p);
    eraRxp(rnpb, p, q);
    double ra = 0, dec = 0;
    eraC2s(q, &ra, &dec);
    double last = eraGst06a(u1, u2, t1, t2) + site.Longitude * DegToRad;
    double hourAngle = eraAnp(last - ra);
    double az = 0, el = 0;
    eraHd2ae(hourAngle, dec, site.Latitude * DegToRad, &az, &el);
    return {el / DegToRad, az / DegToRad};
}

std::optional<double> AirmassYoung(double zenithDegrees) {
    if (!std::isfinite(zenithDegrees) || zenithDegrees >= 90) return std::nullopt;
    return AirmassOfCosine(std::cos(std::fabs(zenithDegrees) * DegToRad));
}

std::optional<double> AirmassHardie(double zenithDegrees) {
    if (!std::isfinite(zenithDegrees)) return std::nullopt;
    return HardieOfCosine(std::cos(std::fabs(zenithDegrees) * DegToRad));
}

std::string_view AirmassFormulaName(AirmassFormula formula) {
    return formula == AirmassFormula::Hardie ? "Hardie (1962)" : "Young (1994)";
}

std::optional<double> AirmassAt(const Site& site, const Equatorial& star, double jdUtc) {
    return AirmassYoung(90.0 - HorizontalAt(site, star, jdUtc).Altitude);
}

HourFrame MakeHourFrame(const Site& site, double hour) {
    HourFrame f;
    f.Hour = hour;
    f.Jd = (hour + 0.5) / 24;
    double u1 = 0, u2 = 0, t1 = 0, t2 = 0;
    SplitJd(f.Jd, u1, u2);
    UtcToTt(u1, u2, t1, t2);
    // The shorter nutation series (to a milliarcsecond) is ample for airmass.
    double dpsi = 0, deps = 0, epsa = 0, rb[3][3], rp[3][3], rbp[3][3], rn[3][3];
    eraNut00b(t1, t2, &dpsi, &deps);
    eraPn06(t1, t2, dpsi, deps, &epsa, rb, rp, rbp, rn, f.Rnpb);
    f.Sidereal = eraGmst06(u1, u2, t1, t2) + eraEe00(t1, t2, epsa, dpsi) + site.Longitude * DegToRad;
    return f;
}

HourFrame HourFrames::For(double hour) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = frames_.find(hour);
        if (it != frames_.end()) return it->second;
    }
    // Made without the lock, so that threads make different hours side by
    // side; two that make the same one make the same frame.
    HourFrame made = MakeHourFrame(site_, hour);
    std::lock_guard<std::mutex> lock(mutex_);
    if (frames_.size() >= Kept && frames_.find(hour) == frames_.end()) frames_.erase(frames_.begin());
    frames_.emplace(hour, made);
    return made;
}

void HourFrames::Prepare(double fromJd, double toJd) {
    const double first = std::floor(fromJd * 24), last = std::floor(toJd * 24);
    if (!(last >= first) || last - first >= MostAhead) return;
    for (double hour = first; hour <= last; ++hour) For(hour);
}

std::optional<double> AirmassFrame::AirmassAt(const Equatorial& star, double jdUtc) {
    const double hour = std::floor(jdUtc * 24);
    if (hour != frame_.Hour) {
        frame_ = hours_ ? hours_->For(hour) : MakeHourFrame(site_, hour);
        apparentCount_ = apparentNext_ = 0;
    }
    const Apparent* seen = nullptr;
    for (int i = 0; i < apparentCount_; ++i)
        if (apparent_[i].PlaceJ2000.RaHours == star.RaHours && apparent_[i].PlaceJ2000.DecDegrees == star.DecDegrees)
            seen = &apparent_[i];
    if (!seen) {
        Apparent& a = apparent_[apparentNext_];
        apparentNext_ = (apparentNext_ + 1) % 4;
        if (apparentCount_ < 4) ++apparentCount_;
        double p[3], q[3], dec = 0;
        Direction(star, p);
        eraRxp(frame_.Rnpb, p, q);
        a.PlaceJ2000 = star;
        eraC2s(q, &a.Ra, &dec);
        a.SinDec = std::sin(dec);
        a.CosDec = std::cos(dec);
        seen = &a;
    }
    // Sidereal radians per day of UT.
    constexpr double SiderealRate = ERFA_D2PI * 1.00273781191135448;
    double hourAngle = frame_.Sidereal + SiderealRate * (jdUtc - frame_.Jd) - seen->Ra;
    // The cosine of the zenith distance, straight from the hour-angle
    // triangle, is all either formula needs.
    double cosZ = sinLatitude_ * seen->SinDec + cosLatitude_ * seen->CosDec * std::cos(hourAngle);
    return AirmassOfCosine(cosZ, formula_);
}

double HeliocentricJulianDate(double jdUtc, const Equatorial& star) {
    double u1 = 0, u2 = 0, t1 = 0, t2 = 0;
    SplitJd(jdUtc, u1, u2);
    UtcToTt(u1, u2, t1, t2);
    // TT for TDB: they differ by under 2 ms, nothing to the Earth's place.
    double pvh[2][3], pvb[2][3];
    eraEpv00(t1, t2, pvh, pvb);
    double s[3];
    Direction(star, s);
    constexpr double AuPerDay = ERFA_CMPS * ERFA_DAYSEC / ERFA_DAU;
    return jdUtc + eraPdp(pvh[0], s) / AuPerDay;
}

std::optional<double> ParseRightAscension(std::string_view text) {
    if (text.find_first_of("+-") != std::string_view::npos) return std::nullopt;
    std::optional<double> hours = Sexagesimal(text);
    if (!hours || *hours < 0 || *hours >= 24) return std::nullopt;
    return hours;
}

std::optional<double> ParseDeclination(std::string_view text) {
    std::optional<double> degrees = Sexagesimal(text);
    if (!degrees || *degrees < -90 || *degrees > 90) return std::nullopt;
    return degrees;
}

std::optional<double> ParseLongitude(std::string_view text) {
    std::optional<double> degrees = Sexagesimal(text);
    if (!degrees || *degrees < -180 || *degrees > 180) return std::nullopt;
    return degrees;
}

}  // namespace astro
