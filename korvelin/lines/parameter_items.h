// DPARMS.CFG as lines: seven items, each after any number of "*" comment
// lines, and a tail kept as it is. Only the reading of the lines lives here,
// touching neither the screen nor the state, so that KORVELIN and the INDI
// driver read the file the same way.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "korvelin/context/observing_state.h"
#include "platform/files.h"

namespace korvelin {

constexpr int ParameterItems = 7;

struct ParsedParameters {
    bool NightMode = false;
    int HourOffset = 0;
    std::string ClockKind = "UT";
    int BasePort = 0x300;
    int HardwareType = 1;
    int FilterPositions = 10;
    bool AutoScale = false;
    std::array<std::vector<std::string>, ParameterComments::Sections + 1> Comments;   // 8: the tail
    int ItemsRead = 0;
    bool BadHardware = false;
    int HardwareLine = 0;   // the line the hardware type was read from
    std::string Error;    // where and why the file cannot be used ("Line 8: ...")
    std::string Detail;   // the item concerned, when there is one
};

// Reads items 1 to lastItem from the lines next() gives (false at the end),
// and with lastItem 7 the tail. With checkHardware an invalid hardware type
// stops the reading after item 5.
ParsedParameters ParseParameters(const std::function<bool(std::string&)>& next, int lastItem, bool checkHardware);

// Reads DPARMS.CFG on a channel, which is closed again; openError holds the
// code when the file cannot be opened (the result is then the defaults).
ParsedParameters ParseFile(platform::Files& files, int channel, int lastItem, bool checkHardware, platform::FileError& openError);

}  // namespace korvelin
