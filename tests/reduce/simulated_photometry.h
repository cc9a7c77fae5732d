// Nights observed through the simulated sky without the control program:
// a plan of visits (star or sky, through V and B) is taken in turn, each
// visit three 10 s integrations per filter, each count drawn from Poisson
// about the light the simulated sky gives at the middle of the integration
// (or rounded, without noise), and written as KORVELIN's record lines.
#pragma once

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "astro/sky_file.h"
#include "sim/sky_source.h"

namespace reduce::testing {

struct PlannedVisit {
    char Catalog;
    std::string Object;   // SKY for a sky reading
};

class SimulatedObserver {
public:
    // The night starts at `startSeconds` of UT on 2026-01-15.
    SimulatedObserver(const astro::SkyFile& sky, unsigned seed, bool noise)
        : source_(sky), random_(seed), noise_(noise) {}

    void Wait(double seconds) { seconds_ += seconds; }
    void StartAt(double seconds) { seconds_ = seconds; }
    double Now() const { return seconds_; }

    // One visit through each filter position given (3 = V, 2 = B).
    void Take(const PlannedVisit& v, std::initializer_list<int> positions = {3, 2}) {
        bool sky = v.Object.rfind("SKY", 0) == 0;
        source_.PointAt(v.Object, sky);
        for (int position : positions) {
            for (int i = 0; i < 3; ++i) {
                double jd = JulianDay + (seconds_ + 5) / 86400.0;
                sim::SkyLight light = source_.LightAt(position, jd);
                double mean = (light.Sky + light.Star) * 10;
                long count = noise_ ? std::poisson_distribution<long>(mean)(random_) : std::lround(mean);
                seconds_ += 10;
                lines_.push_back(Line(v, position == 3 ? "V" : "B", count));
            }
            seconds_ += 2;   // the filter wheel
        }
        seconds_ += 20;      // to the next object
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> all = {
            " FILENAME=NIGHT.RAW              RAW OUTPUT DATA FILE FROM \"PMX3\"",
            " UT DATE= JAN 15 2026   TELESCOPE= C14              OBSERVER= ME",
            " CONDITIONS=CLEAR",
            " MO-DY-YEAR    UT    CAT  OBJECT     F  ----------COUNTS---------- INT SCLE COMMENTS"};
        all.insert(all.end(), lines_.begin(), lines_.end());
        return all;
    }
    std::string Text() const {
        std::string text;
        for (const std::string& l : Lines()) text += l + "\r\n";
        return text;
    }

    static constexpr double JulianDay = 2461055.5;   // 2026-01-15 0h UT

private:
    std::string Line(const PlannedVisit& v, const char* filter, long count) const {
        auto s = static_cast<long>(std::lround(seconds_));   // the integration's end
        char text[160];
        std::snprintf(text, sizeof text, " 01-%02ld-2026 %02ld:%02ld:%02ld %c    %-10.10s%-2s%7ld      0      0      0  10 1    %-20s",
                      15 + s / 86400, s / 3600 % 24, s / 60 % 60, s % 60, v.Catalog, v.Object.c_str(), filter, count, "");
        return text;
    }

    sim::SkySource source_;
    std::mt19937_64 random_;
    bool noise_;
    double seconds_ = 0;
    std::vector<std::string> lines_;
};

// A star list and sky for such nights: delta Cephei against zeta Cephei
// with epsilon Cephei as the check, and five standard stars of known V and
// B-V from -0.1 to 1.4 near the pole, so the night sees them at airmasses
// from about 1.1 to 2. No scintillation.
inline const char* CoefficientNightSky() {
    return "LATITUDE = +49:54:38\nLONGITUDE = +14:47:01\nHEIGHT = 528\nOBSCODE = XYZ\n"
           "SKY_B = 20\nSKY_V = 30\nEXTINCTION_B = 0.32\nEXTINCTION_V = 0.20\n"
           "ZEROPOINT_B = 12.0\nZEROPOINT_V = 12.5\nCOLOUR_B = 0.05\nCOLOUR_V = 0.03\nSCINTILLATION = OFF\n"
           "EPSILON = -0.030\nMU = 0.98039\n"
           "STAR = DEL CEP\nRA = 22:29:10.27\nDEC = +58:24:54.7\nV = 3.48\nBV = 0.60\nROLE = VARIABLE\n"
           "STAR = ZET CEP\nRA = 22:10:51.28\nDEC = +58:12:04.5\nV = 3.35\nBV = 1.57\nROLE = COMPARISON\n"
           "STAR = EPS CEP\nRA = 22:15:02.19\nDEC = +57:02:36.9\nV = 4.19\nBV = 0.28\nROLE = CHECK\n"
           "STAR = STD A\nRA = 20:40:00\nDEC = +72:00:00\nV = 4.80\nBV = -0.10\nROLE = STANDARD\n"
           "STAR = STD B\nRA = 23:40:00\nDEC = +64:00:00\nV = 5.20\nBV = 0.40\nROLE = STANDARD\n"
           "STAR = STD C\nRA = 02:10:00\nDEC = +70:00:00\nV = 4.50\nBV = 0.85\nROLE = STANDARD\n"
           "STAR = STD D\nRA = 05:00:00\nDEC = +66:00:00\nV = 5.00\nBV = 1.40\nROLE = STANDARD\n"
           "STAR = STD E\nRA = 01:00:00\nDEC = +75:00:00\nV = 4.70\nBV = 0.10\nROLE = STANDARD\n";
}

// A night from 17:00 to 03:00 UT: every 40 minutes the differential
// sequence S C V C V C V C K C S through V and B, then each standard with a
// sky reading after it.
inline std::string CoefficientNight(const astro::SkyFile& sky, unsigned seed, bool noise) {
    SimulatedObserver o(sky, seed, noise);
    const std::vector<PlannedVisit> sequence = {
        {' ', "SKY"}, {'C', "ZET CEP"}, {'V', "DEL CEP"}, {'C', "ZET CEP"}, {'V', "DEL CEP"}, {'C', "ZET CEP"},
        {'V', "DEL CEP"}, {'C', "ZET CEP"}, {'C', "EPS CEP"}, {'C', "ZET CEP"}, {' ', "SKY"}};
    for (double start = 17 * 3600; start < 27 * 3600; start += 40 * 60) {
        o.StartAt(start);
        for (const PlannedVisit& v : sequence) o.Take(v);
        for (const char* standard : {"STD A", "STD B", "STD C", "STD D", "STD E"}) {
            o.Take({' ', standard});
            o.Take({' ', "SKY"});
        }
    }
    return o.Text();
}

}  // namespace reduce::testing
