// A word on the middle of a status window's lower frame edge: the Time
// window's "NOT SYNC", the Instrument Status window's "UNATTENDED OLIST".
#pragma once

#include <string_view>

#include "korvelin/context/korvelin.h"

namespace korvelin {

// Shows the mark in the bright form of the window's colour, or puts the
// plain frame line back where it stood. A window that is not open is left
// alone.
void DrawFrameMark(Korvelin& k, int window, std::string_view mark, bool shown);

}  // namespace korvelin
