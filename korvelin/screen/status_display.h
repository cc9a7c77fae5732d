// The status screen: the four status windows, the Instrument Status fields
// and the reading log of the Count Status window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "korvelin/context/korvelin.h"

namespace korvelin {

void DrawStatusLabels(Korvelin& k);
void ShowInterval(Korvelin& k, float value);
void ShowIntegration(Korvelin& k, int& milliseconds);
// The scale field: "100", "10 " or "1  " for the scale the board is set to.
void ShowScale(Korvelin& k, int scale);
void ShowObject(Korvelin& k, std::string_view text);
void ShowCatalog(Korvelin& k, std::string_view text);
void ShowFilterName(Korvelin& k, std::string_view text);
// AutoObject (row 4) and AutoSky (row 5): "ON " or "OFF".
void ShowSwitch(Korvelin& k, int rowOffset, bool on);
void ShowFilter(Korvelin& k, int position);
void ShowFileType(Korvelin& k);
void ShowReading(Korvelin& k, std::string_view countText);
void ShowFastModeLine(Korvelin& k, std::string_view timeText, int number, std::string_view countText);
// The Count Status window drawn again: the reading header and the log, once
// anything has been logged.
void ShowReadingLog(Korvelin& k);
std::string FormatCount(std::int32_t count);       // 11 characters
// A count whose gate overflowed the counter, in the same 11 columns: marked
// as more than the counter holds, never shown as a number.
std::string FormatOverflow();
// The same for a FastMode line of the Count Status log.
inline constexpr std::string_view FastOverflowText = " >65535";
std::string IntegrationText(int milliseconds);     // "1.0", "0.5", "0.005", "32.0"
// Opens the four status windows in their order, in the colours of the
// current mode, and keeps their numbers (start-up and every redraw).
void OpenStatusWindows(Korvelin& k);

}  // namespace korvelin
