// Pictures of a SlowMode night: the readings against UT (net rate, or
// instrumental magnitude), one colour per object and one mark per filter,
// sky readings in grey; or the reduced magnitudes of the variables and
// check stars, magnitudes growing downward as astronomers draw them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "reduce/night_reader.h"
#include "reduce/pep_reduction.h"
#include "reduce/picture.h"

namespace reduce {

// The SlowMode readings kept for a picture.
class NightCollector : public NightSink {
public:
    struct Point {
        double Jd = 0;
        double Rate = 0;              // NaN for a count that is no number
        std::uint32_t Object = 0;
        std::uint16_t Filter = 0;
    };
    void OnReading(const Reading& r) override;

    std::vector<Point> Points;
    std::vector<std::string> Objects, Filters;
    std::vector<bool> ObjectIsSky;
    std::vector<std::string> Files;

private:
    std::map<std::string, std::uint32_t, std::less<>> objectIds_;
    std::map<std::string, std::uint16_t, std::less<>> filterIds_;
};

// A star's net rate: its rate less the sky through the same filter,
// interpolated between the sky readings before and after it (or the one
// there is). Sky points keep their own rate. NaN where nothing can be said.
// Filters without any sky reading are listed in `noSky`.
std::vector<double> NetRates(const NightCollector& night, std::vector<std::string>& noSky);

bool DrawNight(const NightCollector& night, bool magnitudes, const PictureStyle& style, const std::string& path,
               std::string& error);
bool DrawReduced(const Reduction& reduction, const std::vector<std::string>& files, const PictureStyle& style,
                 const std::string& path, std::string& error);

}  // namespace reduce
