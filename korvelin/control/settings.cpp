// The observation settings commands: object, catalog, filter, interval,
// FastMode interval, integration time, scale, the sky readings and the
// three switches. Every answer goes through the message window, every
// change through the field operations and the board operations.
#include "korvelin/control/settings.h"

#include <cmath>
#include <cstdio>

#include "korvelin/control/reading_engine.h"
#include "korvelin/control/startup.h"
#include "korvelin/lines/record_fields.h"
#include "korvelin/instrument/board.h"
#include "korvelin/instrument/pointing.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/tui/display.h"
#include "korvelin/tui/pulldown.h"
#include "platform/step.h"
#include "formats/text.h"

namespace korvelin {

namespace {

// Sky types 1-3: the Instrument Status field text and the object name the
// readings are given.
struct SkyKind {
    const char* Field;
    const char* Object;
};
constexpr SkyKind SkyKinds[4] = {{"", ""}, {"SKY    ", "SKY"}, {"SKYNEXT", "SKYNEXT"}, {"SKYLAST", "SKYLAST"}};

// First character of a catalog answer in upper case; empty stays empty.
std::string CatalogOf(const std::string& answer) {
    if (answer.empty()) return "";
    return formats::Upper(answer.substr(0, 1));
}

// Half a blink of the SCALE switch warning, the time passing through the
// step; true as soon as ESC is pressed. Other keys are of no use here and
// are dropped, so none is taken for the answer to the question that follows.
bool EscapeWithin(Korvelin& k, double seconds) {
    const double end = k.Io.Clock.Monotonic() + seconds;
    for (;;) {
        for (std::string key = k.Io.Keyboard.ReadKey(); !key.empty(); key = k.Io.Keyboard.ReadKey()) {
            if (key == "\x1b") return true;
        }
        double left = end - k.Io.Clock.Monotonic();
        if (left <= 0) return false;
        platform::Step(k.Io, left);
    }
}

}  // namespace

std::string EnterObject(Korvelin& k) {
    std::string answer = ASKDEFAULT(k, "Enter Object name: ", k.State.ObjectName);
    ShowObject(k, answer);
    PointAtObject(k, answer);
    return answer;
}

std::string EnterCatalog(Korvelin& k) {
    std::string answer = CatalogOf(ASKDEFAULT(k, "Enter Catalog: ", k.State.CatalogLetter));
    if (k.State.CatalogCheck && CatalogValid(answer) == 0) answer = " ";
    ShowCatalog(k, answer);
    return answer;
}

int CatalogValid(std::string_view catalog) {
    static constexpr std::string_view Valid[] = {"A", "F", "S", "C", "V", "M", " "};
    for (std::string_view letter : Valid) {
        if (catalog == letter) return 1;
    }
    return 0;
}

void ToggleCatalogCheck(Korvelin& k) { k.State.CatalogCheck = !k.State.CatalogCheck; }

void FilterCommand(Korvelin& k) {
    std::string typed = ASKLINE(k, "Filter Name:  ");
    // Every position whose letters hold the text gets its move, so the wheel
    // ends at the last match; all ten names are searched, whatever the
    // Filter menu offers.
    for (int position = 1; position <= 10; ++position) {
        std::string letters = FILTERLETTERS(k, position);
        if (!letters.empty() && letters.find(typed) != std::string::npos) MoveFilter(k.Instrument, position);
    }
}

void EnterInterval(Korvelin& k) {
    for (;;) {
        std::string answer = ASKDEFAULT(k, "Enter new interval (1-4): ", k.State.LastIntervalText);
        long long readings = formats::RoundEven(formats::ReadNumber(answer));
        if (readings >= 1 && readings <= 4) {
            k.State.LastIntervalText = answer;
            ShowInterval(k, static_cast<float>(readings));
            return;
        }
    }
}

void EnterFInterval(Korvelin& k) {
    double v = formats::ReadNumber(ASKLINE(k, "New FastMode Interval: "));
    if (v < 1) {
        MESSAGE(k, "Mininum FInterval size: 1");
    } else if (v > 10000) {
        MESSAGE(k, "Maximum FInterval size: 10000");
    } else {
        k.State.FInterval = static_cast<int>(std::floor(v));
    }
}

void EnterIntegration(Korvelin& k) {
    // Seconds held in single precision, as the board takes them.
    float t = static_cast<float>(formats::ReadNumber(ASKLINE(k, "New integration time: ")));
    if (!(t >= 0.001f && t <= 32.0f)) {
        MESSAGE(k, "Valid integration times:  0.001 to 32 seconds");
        return;
    }
    if (t < 1.0f) {
        std::string reply =
            ASKLINE(k, "Integ times of less than one second require FastMode.  Proceed [Y/n]? ");
        if (!reply.empty() && formats::Upper(reply.substr(0, 1)) == "N") {
            MESSAGE(k, "Integration time not changed.");
            return;
        }
        SetIntegration(k.Instrument, t);
    } else {
        SetIntegration(k.Instrument, static_cast<float>(formats::RoundEven(t)));
    }
    // The board counts whole milliseconds, SlowMode whole seconds: an
    // answer that was not taken as typed is said so.
    const int ms = k.Instrument.Board.IntegrationMs;
    if (std::fabs(static_cast<double>(t) * 1000.0 - ms) > 0.01) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", ms / 1000.0);
        MESSAGE(k, std::string("Integration time rounded to ") + seconds + " s" +
                       (t >= 1.0f ? ": SlowMode takes whole seconds." : ": the board counts whole milliseconds."));
    }
}

void EnterScale(Korvelin& k) {
    std::string answer;
    BoardState& board = k.Instrument.Board;
    if (board.AutoScale) {
        // The gain lines only mean what the program says when the switch is
        // at 100; blink the warning once a second until it is. ESC goes on
        // without: the scale is then set by hand for the rest of the run.
        bool byHand = false;
        while (!byHand && (ReadSwitches(k.Instrument) & 0x01)) {
            MESSAGE(k, "SCALE switch not set to 100. Set SCALE to 100");
            byHand = EscapeWithin(k, 0.5);
            if (!byHand) {
                MESSAGE(k, " ");
                byHand = EscapeWithin(k, 0.5);
            }
        }
        if (byHand) {
            board.AutoScale = false;
            k.State.AutoScaleSetAside = true;
            DrawStatusLabels(k);
            answer = ASKLINE(k, "Scale by hand for this run. What is the current Scale setting? ");
        } else {
            answer = ASKLINE(k, "Auto scale. Enter Scale? ");
        }
    } else {
        answer = ASKLINE(k, "What is the current Scale setting? ");
    }
    // Every reading is recorded with the scale: the question is asked until
    // it has an answer a reading can carry.
    for (;;) {
        double v = formats::ReadNumber(answer);
        if (v == 1 || v == 10 || v == 100) {
            SetScale(k.Instrument, static_cast<float>(v));
            return;
        }
        answer = ASKLINE(k, "Scale must be either 1, 10, or 100! Enter Scale? ");
    }
}

void SkyCommand(Korvelin& k, int skyType) {
    SetSkyType(k, skyType);
    k.State.SkyPending = skyType;
    const char* object = SkyKinds[skyType].Object;
    ShowObject(k, object);
    PointTelescope(k.Instrument, object, true);
    ShowCatalog(k, " ");
    k.Record.Object = formats::PadRight(object, 10);
    k.Record.Catalog = " ";
    RunReadings(k);
    k.State.SkyPending = 0;
}

void SetSkyType(Korvelin& k, int skyType) {
    if (skyType < 1 || skyType > 3) {
        FatalError(k, "SetSky:  Invalid sky type!  (" + formats::IntegerText(skyType) + ")");
    }
    k.State.SkyType = skyType;
    WLOCATE(k, k.State.StatusWindow, 39, 4);
    WPRINTHI(k, k.State.StatusWindow, SkyKinds[skyType].Field);
}

void ToggleAutoObject(Korvelin& k) {
    if (k.State.AutoObject) {
        k.State.AutoObject = false;
        ShowSwitch(k, 4, false);
    } else {
        k.State.AutoObject = true;
        k.State.AutoSky = true;
        ShowSwitch(k, 4, true);
        ShowSwitch(k, 5, true);
    }
}

void ToggleAutoSky(Korvelin& k) {
    k.State.AutoSky = !k.State.AutoSky;
    ShowSwitch(k, 5, k.State.AutoSky);
}

void AskObjectAndCatalog(Korvelin& k, std::string& object, std::string& catalog) {
    object = ASKDEFAULT(k, "Enter Object name: ", object);
    ShowObject(k, object);
    PointAtObject(k, object);
    ShowCatalog(k, catalog);
    catalog = EnterCatalog(k);
    ShowCatalog(k, catalog);
}

void PointAtObject(Korvelin& k, std::string_view object) {
    PointTelescope(k.Instrument, object, IsSkyName(object));
}

}  // namespace korvelin
