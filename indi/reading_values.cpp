/*
 * Turns a finished reading into the figures clients are shown, and a requested integration time
 * into whole milliseconds or nothing. Seconds are converted and passed to the millisecond
 * function, so both forms meet one range check. A fixed table gives the text limits.
 */
#include "indi/reading_values.h"

#include <cmath>

#include "formats/text.h"

namespace pmx_indi {

ReadingValues ValuesOf(const Reading& reading) {
    ReadingValues v;
    v.Count = reading.Count;
    const double seconds = reading.IntegrationMs / 1000.0;
    // A scale of zero or less counts as 1 to keep the division defined. 5000 counts in 500 ms at
    // scale 10 give 5000 / 0.5 / 10 = 1000.
    const int scale = reading.Scale > 0 ? reading.Scale : 1;
    v.Rate = seconds > 0 ? reading.Count / seconds / scale : 0;
    v.JulianDate = JulianDate(reading.End);
    v.Overflow = reading.Overflow ? 1 : 0;
    v.UtIso = IsoText(reading.End);
    return v;
}

std::optional<int> IntegrationFromMilliseconds(double milliseconds) {
    // This loose bound keeps the value fit for conversion to an integer. The exact limits are
    // tested after rounding, so 32000.4 passes as 32000 and 0.4 is refused as 0.
    if (!std::isfinite(milliseconds) || milliseconds < 0 || milliseconds > 2.0 * MaxIntegrationMs) return std::nullopt;
    const long long ms = formats::RoundEven(milliseconds);
    if (ms < 1 || ms > MaxIntegrationMs) return std::nullopt;
    return static_cast<int>(ms);
}

std::optional<int> IntegrationFromSeconds(double seconds) { return IntegrationFromMilliseconds(seconds * 1000.0); }

std::size_t TextLimit(std::string_view property, std::string_view element) {
    struct Limit {
        std::string_view Property, Element;
        std::size_t Length;
    };
    // The record line's columns and the header's fields; a typed data-file
    // or trace name is a name of the observing directory.
    static constexpr Limit Limits[] = {
        {"OBJECT", "OBJECT_NAME", 10},        {"OBJECT", "CATALOG", 1},
        {"PMX_DATA_FILE", "FILE", 64},        {"PMX_DATA_FILE", "OBSERVER", 40},
        {"PMX_DATA_FILE", "TELESCOPE", 16},   {"PMX_DATA_FILE", "CONDITIONS", 68},
        {"PMX_DATA_FILE", "COMMENTS", 20},    {"BOARD_TRACE", "FILE", 64},
    };
    for (const Limit& limit : Limits)
        if (limit.Property == property && limit.Element == element) return limit.Length;
    return 0;
}

}  // namespace pmx_indi
