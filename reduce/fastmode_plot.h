// The picture of a FastMode run: counts per point against the seconds from
// its first point, the level line and the half-level line, and each event
// marked with its time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reduce/fastmode_events.h"
#include "reduce/picture.h"

namespace reduce {

// Draws into the file; false with the reason. `frame`, when given, gets the
// data rectangle and its scales (seconds from the first point, counts).
bool DrawFastRun(const FastRun& run, const std::optional<RunLevel>& level, const std::vector<FastEvent>& events,
                 const PictureStyle& style, const std::string& path, std::string& error, Frame* frame = nullptr);

}  // namespace reduce
