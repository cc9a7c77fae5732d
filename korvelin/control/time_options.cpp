// The time options of the Setup menu: what the PC clock keeps and the
// hours between UT and local time, saved in DPARMS.CFG.
#include "korvelin/control/time_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "korvelin/control/parameter_file.h"
#include "korvelin/lines/record_fields.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/time_date.h"
#include "korvelin/tui/display.h"
#include "formats/text.h"

namespace korvelin {

void SetTimeOptions(Korvelin& k) {
    WNEWLINE(k, k.State.MessageWindow);
    std::string answer = ASKLINE(k, "Is your computer set to Universal or Local time? [U/l]  ");
    std::string offset;
    if (formats::Upper(answer.substr(0, 1)) != "L") {
        k.State.ClockKind = "UT";
        offset = ASKLINE(k, "What is the difference (in hours) between Local time and Universal time?  ");
    } else {
        k.State.ClockKind = "LT";
        offset = ASKLINE(k, "What is the difference (in hours) between Universal time and Local time?  ");
    }
    double hours = std::floor(formats::ReadNumber(offset));
    if (!std::isfinite(hours)) hours = 0;
    // MOD keeps the sign of the dividend: -25 gives -1.
    if (hours > 23 || hours < -23) hours = std::fmod(hours, 24.0);
    k.State.HourOffset = static_cast<int>(hours);
    WriteParameterFile(k);
    k.Io.Clock.SetKeepsUT(k.State.ClockKind == "UT");
    UpdateClock(k);
}

}  // namespace korvelin

namespace korvelin {

UTMoment UTAt(Korvelin& k, double monotonic) {
    constexpr double Day = 86400.0;
    const double before = k.Io.Clock.Monotonic();
    const platform::WallTime now = k.Io.Clock.Now();
    const double after = k.Io.Clock.Monotonic();
    const double seconds = ToUTSeconds(k, now.Seconds + (monotonic - (before + after) / 2));
    const double days = std::floor(seconds / Day);
    return {DateMoved(now.Date, static_cast<long>(days)), seconds - days * Day};
}

}  // namespace korvelin
