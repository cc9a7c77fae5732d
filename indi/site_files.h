// What the driver takes from the observing directory's configuration files:
// from DPARMS.CFG the photometer model, the number of filter positions and
// the scale mode; from FILTERS.CFG the names of the ten filter positions.
#pragma once

#include <array>
#include <string>

#include "platform/files.h"

namespace pmx_indi {

struct SiteFiles {
    int BasePort = 0x300;
    int HardwareType = 1;           // 1 PMX3 .. 4 PMX5A
    int FilterPositions = 10;       // 6 or 10
    bool AutoScale = false;         // the gain lines follow the scale
    std::array<std::string, 11> FilterNames{};   // 1..10, as the Filter menu shows them
};

// Reads both files as KORVELIN reads them at start-up. False with one line
// naming the file and what is wrong.
bool ReadSiteFiles(platform::Files& files, SiteFiles& site, std::string& error);

// The two-character filter code of a data-file record for a filter name.
std::string FilterCode(const std::string& filterName);

}  // namespace pmx_indi
