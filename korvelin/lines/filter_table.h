// FILTERS.CFG, the filter table: read as items (leading blanks skipped, each
// ended by a comma or the line end); an item beginning with "*" is a
// comment; otherwise a filter's name and, as the next item, the position of
// its hot letter within the name. Ten filters in position order.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

namespace korvelin {

struct FilterEntry {
    std::string Name;
    int Hot = 0;            // position of the hot letter in the name, from 1
    bool HasHot = false;    // the file named a position (it ended before one otherwise)
};

struct FilterTable {
    bool Opened = false;
    // Why a FILTERS.CFG that is there could not be opened ("is a
    // directory"); empty when it opened or is missing.
    std::string Unreadable;
    // The filters as the items give them, in position order, at most ten;
    // a faulty table gives them too (the menu takes what there is).
    std::vector<FilterEntry> Entries;
    // Empty for a sound table of ten filters; otherwise the first fault,
    // "Line N: ...", and the form that was expected, for the screen that
    // refuses the file.
    std::string Error;
    std::string Expected;
};

constexpr int FilterTablePositions = 10;

// Reads FILTERS.CFG through the channel, which is closed again.
FilterTable ReadFilterTable(platform::Files& files, int channel);

}  // namespace korvelin
