#include "indi/site_files.h"

#include <cstdint>

#include "platform/text.h"

namespace pmx_indi {

namespace {

constexpr int ParameterChannel = 1;
constexpr int FiltersChannel = 2;
// An item line that gives the unset mark does not set the item: the next
// item line is taken for it, as KORVELIN does.
constexpr int NumberUnset = 42;
constexpr int Items = 7;

bool ReadParameters(platform::Files& files, SiteFiles& site, std::string& error) {
    if (files.Open(ParameterChannel, "DPARMS.CFG", platform::FileMode::Input) != platform::FileError::None) {
        error = "The file DPARMS.CFG is not in the observing directory.";
        return false;
    }
    int lineNumber = 0;
    std::string line;
    for (int item = 1; item <= Items; ++item) {
        for (bool set = false; !set;) {
            if (files.AtEnd(ParameterChannel) ||
                files.ReadLine(ParameterChannel, line) != platform::FileError::None) {
                files.Close(ParameterChannel);
                error = "DPARMS.CFG ends before item " + std::to_string(item) + ".";
                return false;
            }
            ++lineNumber;
            if (line.starts_with("*")) continue;
            if (item == 1) { set = true; continue; }
            if (item == 3) { set = platform::Upper(platform::TrimRight(line)) != "XXXX"; continue; }
            if (item == 7) {
                site.AutoScale = !line.empty() && (line[0] == 'A' || line[0] == 'a');
                set = true;
                continue;
            }
            std::int16_t value = 0;
            if (!platform::RoundEven16(platform::ReadNumber(line), value)) {
                files.Close(ParameterChannel);
                error = "DPARMS.CFG line " + std::to_string(lineNumber) + ": a number from -32768 to 32767 was expected.";
                return false;
            }
            if (value == NumberUnset) continue;
            set = true;
            if (item == 4) site.BasePort = value;
            if (item == 5) site.HardwareType = value;
            if (item == 6) site.FilterPositions = value;
        }
    }
    files.Close(ParameterChannel);
    if (site.HardwareType < 1 || site.HardwareType > 4) {
        error = "Error in DPARMS.CFG:  Invalid Hardware type:" + platform::IntegerText(site.HardwareType);
        return false;
    }
    // The wheel has six or ten positions; anything else is read as ten,
    // as the Filter menu offers all ten then.
    if (site.FilterPositions != 6) site.FilterPositions = 10;
    return true;
}

bool ReadFilterNames(platform::Files& files, SiteFiles& site, std::string& error) {
    if (files.Open(FiltersChannel, "FILTERS.CFG", platform::FileMode::Input) != platform::FileError::None) {
        error = "The file FILTERS.CFG is not in the observing directory.";
        return false;
    }
    int position = 1;
    while (position <= 10 && !files.AtEnd(FiltersChannel)) {
        std::string name;
        if (files.ReadItem(FiltersChannel, name) != platform::FileError::None) break;
        if (!name.empty() && name[0] == '*') continue;
        site.FilterNames[static_cast<std::size_t>(position)] = name;
        std::string hot;   // the hot letter's position: the menu's business
        if (!files.AtEnd(FiltersChannel)) files.ReadItem(FiltersChannel, hot);
        ++position;
    }
    files.Close(FiltersChannel);
    // Positions a short file does not name keep a name of their own.
    for (; position <= 10; ++position)
        site.FilterNames[static_cast<std::size_t>(position)] = "Filter " + std::to_string(position);
    return true;
}

}  // namespace

bool ReadSiteFiles(platform::Files& files, SiteFiles& site, std::string& error) {
    site = SiteFiles{};
    return ReadParameters(files, site, error) && ReadFilterNames(files, site, error);
}

std::string FilterCode(const std::string& filterName) {
    std::string name = platform::TrimRight(filterName.substr(0, 12));
    if (name.empty()) return "  ";
    if (name.size() == 1) return " " + name;
    if (name == "Dark") return " d";
    return name.substr(0, 2);
}

}  // namespace pmx_indi
