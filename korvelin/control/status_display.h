// The status screen: the Instrument Status fields, the reading log of the
// Count Status window and the full redraw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "korvelin/korvelin.h"

namespace korvelin {

void DrawStatusLabels(Korvelin& k);
void ShowInterval(Korvelin& k, float value);
void ShowIntegration(Korvelin& k, int& milliseconds);
void ShowObject(Korvelin& k, std::string_view text);
void ShowCatalog(Korvelin& k, std::string_view text);
void ShowFilterName(Korvelin& k, std::string_view text);
void ShowFilter(Korvelin& k, int position);
void ShowFileType(Korvelin& k);
void ShowReading(Korvelin& k, std::string_view countText);
void ShowFastModeLine(Korvelin& k, std::string_view timeText, int number, std::string_view countText);
std::string FormatCount(std::int32_t count);       // 11 characters
std::string IntegrationText(int milliseconds);     // "1.0", "0.5", "0.005", "32.0"
void RedrawScreen(Korvelin& k);
// Opens the four status windows in their order, in the colours of the
// current mode, and keeps their numbers (start-up and every redraw).
void OpenStatusWindows(Korvelin& k);

}  // namespace korvelin
