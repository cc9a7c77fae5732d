// The mount's settings in DPARMS.CFG: lines after item 7, which every
// reader of the file keeps as they are and otherwise ignores:
//   MOUNT HOST = localhost
//   MOUNT PORT = 7624
//   MOUNT DEVICE = Telescope Simulator
//   MOUNT SKY OFFSET = 60
// The names in either case; a line that does not read is left alone.
#pragma once

#include <string>
#include <vector>

#include "korvelin/context/mount_link.h"
#include "korvelin/context/observing_state.h"

namespace korvelin {

// The settings the lines after the items hold (the defaults for the rest).
MountSettings ReadMountLines(const std::vector<std::string>& tail);

// The kept lines after the items, with the mount's lines replaced by the
// settings (none for a mount not given, but a sky offset other than the
// default), the observer's other lines in their places.
void PutMountLines(ParameterComments& store, const MountSettings& settings);

}  // namespace korvelin
