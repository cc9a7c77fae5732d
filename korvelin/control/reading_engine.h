// The reading engine: SlowMode intervals, sky readings and trial reads.
#pragma once

#include <cstdint>
#include <string_view>

#include "korvelin/context/korvelin.h"

namespace korvelin {

void RunReadings(Korvelin& k);
void TestRead(Korvelin& k);
void ReportReading(Korvelin& k, std::int32_t count);
void BeginInterval(Korvelin& k, std::string_view object, std::string_view catalog);
void SetTarget(Korvelin& k, std::string_view object, std::string_view catalog);
bool SelectFilterByName(Korvelin& k, std::string_view name);
void AskComments(Korvelin& k);
// Called from every wait of a reading (the pause and the gate): while a
// SlowMode or sky sequence runs, a pending ESC sets the abort request, which
// is honoured once the integration in progress has been reported.
void PollAbortKey(Korvelin& k);

}  // namespace korvelin
