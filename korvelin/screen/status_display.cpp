// The Instrument Status fields, the Count Status log and the text forms of
// the numbers shown there.
#include "korvelin/screen/status_display.h"

#include <charconv>
#include <string>

#include "korvelin/tui/display.h"
#include "korvelin/tui/pulldown.h"
#include "formats/text.h"

namespace korvelin {

namespace {

// The titles stand over the columns that ShowReading builds with its paddings, so a width changed
// there has to change here as well.
constexpr std::string_view ReadingHeader =
    " DATE      TIME      CAT  OBJECT      FILTER        COUNT         INTEG  SCLE";
// The blanks at the end wipe what is left of ReadingHeader, since both headers are written on the
// same row.
constexpr std::string_view FastModeHeader =
    " DATE      TIME           NUMBER     COUNT                                     ";

// Writes bright over whatever stands there and erases nothing, so callers pad a text that may be
// shorter than the last one.
void PutField(Korvelin& k, int x, int y, std::string_view text) {
    WLOCATE(k, k.State.StatusWindow, x, y);
    WPRINTHI(k, k.State.StatusWindow, text);
}

void PutLabel(Korvelin& k, int x, int y, std::string_view text) {
    WLOCATE(k, k.State.StatusWindow, x, y);
    WPRINT(k, k.State.StatusWindow, text);
}

void WriteHeader(Korvelin& k, std::string_view header) {
    WLOCATE(k, k.State.CountWindow, 1, 1);
    WPRINTHI(k, k.State.CountWindow, header);
}

void RewriteLog(Korvelin& k) {
    for (int i = 1; i <= ReadingLog::Lines; ++i) {
        WLOCATE(k, k.State.CountWindow, 1, i + 1);
        WPRINTHI(k, k.State.CountWindow, k.Log.Line[i]);
    }
}

void AddLogLine(Korvelin& k, std::string line) {
    // Runs from the last line back, so each line has been moved on before its place is filled; the
    // oldest one drops out.
    for (int i = ReadingLog::Lines; i > 1; --i) k.Log.Line[i] = std::move(k.Log.Line[i - 1]);
    k.Log.Line[1] = std::move(line);
    RewriteLog(k);
}

// MM-DD-YYYY as MM-DD-YY.
std::string ShortDate(std::string_view date) {
    // The padding keeps both cuts inside the string, as substr throws when it starts past the end.
    // 03-05-1998 becomes 03-05-98.
    std::string d = formats::PadRight(date, 10);
    return d.substr(0, 6) + d.substr(8, 2);
}

// The integer text without its leading blank.
std::string PlainInteger(long long value) { return formats::Trim(formats::IntegerText(value)); }

}  // namespace

// Keeps the digits alone, then sets the commas from the right: 1234567 becomes 1234,567 and then
// 1,234,567. Nine digits with two commas fill the 11 columns exactly.
std::string FormatCount(std::int32_t count) {
    std::string digits;
    for (char c : formats::IntegerText(count))
        if (c >= '0' && c <= '9') digits += c;
    if (digits.size() > 3) digits.insert(digits.size() - 3, ",");
    if (digits.size() > 7) digits.insert(digits.size() - 7, ",");
    return formats::PadLeft(digits, 11);
}

std::string FormatOverflow() { return formats::PadLeft(">65,535", 11); }

std::string IntegrationText(int milliseconds) {
    float seconds = static_cast<float>(milliseconds) / 1000.0f;
    std::string text = formats::Trim(formats::SingleText(seconds));
    if (text.find_first_of("EeDd") != std::string::npos) {
        // A few milliseconds come out in exponent form; the field wants
        // plain decimals (0.005), which still fit its five columns.
        char buffer[48];
        // Without a precision to_chars gives the shortest digits that read back as the same float.
        // It writes no terminating zero, hence the end pointer below.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
        text.assign(buffer, result.ptr);
    }
    // Puts a digit on each side of the point: .5 becomes 0.5 here, and 32 becomes 32.0 below.
    if (text.starts_with(".")) text.insert(0, "0");
    else if (text.starts_with("-.")) text.insert(1, "0");
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

// The table pairs each window with the State field that keeps its number. After a WCLEAR the
// windows take slots 1 to 4 in table order.
void OpenStatusWindows(Korvelin& k) {
    struct Layout {
        int Left, Top, Right, Bottom;
        std::string_view Title;
        int ObservingState::*Number;
    };
    static constexpr Layout Windows[] = {
        {1, 19, 55, 25, "Instrument Status", &ObservingState::StatusWindow},
        {56, 19, 80, 25, "Time", &ObservingState::TimeWindow},
        {1, 16, 80, 18, "Message", &ObservingState::MessageWindow},
        {1, 2, 80, 15, "Count Status", &ObservingState::CountWindow},
    };
    bool night = k.State.NightMode;
    for (const Layout& w : Windows) {
        // Set anew for each window, because WOPEN takes both colours by reference and can change
        // them.
        int background = night ? 0 : 1;
        int foreground = night ? 4 : 7;
        k.State.*w.Number = WOPEN(k, w.Left, w.Top, w.Right, w.Bottom, background, foreground, w.Title);
    }
}

// The labels start in different columns so that their colons line up in 12 and 37; the values are
// written from 14 and 39.
void DrawStatusLabels(Korvelin& k) {
    PutLabel(k, 4, 1, "Interval:");
    PutLabel(k, 1, 2, "Integration:");
    if (k.Instrument.Board.AutoScale) PutLabel(k, 2, 3, "Auto Scale:");
    else PutLabel(k, 2, 3, "     Scale:");   // also over an "Auto" drawn before
    PutLabel(k, 2, 4, "AutoObject:");
    PutLabel(k, 5, 5, "AutoSky:");
    PutLabel(k, 31, 1, "Object:");
    PutLabel(k, 30, 2, "Catalog:");
    PutLabel(k, 31, 3, "Filter:");
    PutLabel(k, 29, 4, "Sky Type:");
    PutLabel(k, 28, 5, "File Type:");
}

// A new interval also restarts the count of readings taken. The two blanks after the number cover
// a longer one shown before, as with 5 after 100.
void ShowInterval(Korvelin& k, float value) {
    k.State.ReadingsWanted = static_cast<int>(formats::RoundEven(value));
    k.State.ReadingsTaken = 0;
    PutField(k, 14, 1, PlainInteger(k.State.ReadingsWanted) + "  ");
}

void ShowIntegration(Korvelin& k, int& milliseconds) {
    // Zero stands for 1000 ms, which the caller also gets back through the reference.
    if (milliseconds == 0) milliseconds = 1000;
    k.Instrument.Board.IntegrationMs = milliseconds;
    std::string text = IntegrationText(milliseconds);
    if (text.size() > 5) text = text.substr(text.size() - 5);
    PutField(k, 14, 2, text + "    ");
}

// A scale other than 1, 10 or 100 leaves the field as it was.
void ShowScale(Korvelin& k, int scale) {
    const char* field = scale == 100 ? "100" : scale == 10 ? "10 " : scale == 1 ? "1  " : nullptr;
    if (field) PutField(k, 14, 3, field);
}

void ShowObject(Korvelin& k, std::string_view text) {
    k.State.ObjectName = formats::PadRight(text, 10);
    PutField(k, 39, 1, k.State.ObjectName);
}

void ShowCatalog(Korvelin& k, std::string_view text) {
    k.State.CatalogLetter = text.empty() ? std::string(" ") : std::string(text.substr(0, 1));
    PutField(k, 39, 2, k.State.CatalogLetter);
}

void ShowFilterName(Korvelin& k, std::string_view text) {
    k.State.FilterName = formats::PadRight(text, 12);
    PutField(k, 39, 3, k.State.FilterName);
}

void ShowSwitch(Korvelin& k, int rowOffset, bool on) { PutField(k, 14, rowOffset, on ? "ON " : "OFF"); }

void ShowFilter(Korvelin& k, int position) {
    k.State.FilterNumber = position;
    ShowFilterName(k, FILTERLETTERS(k, position));
}

void ShowFileType(Korvelin& k) {
    // Indexed by the value of FileType, so the order must follow those values; equal lengths let
    // each name cover the last.
    static constexpr std::string_view Kinds[] = {"None    ", "FastMode", "SlowMode"};
    PutField(k, 39, 5, Kinds[static_cast<std::size_t>(k.Files.FileType)]);
}

void ShowReading(Korvelin& k, std::string_view countText) {
    // With filter number 0 nothing is logged and the header stays as it was.
    if (k.State.FilterNumber == 0) return;
    WriteHeader(k, ReadingHeader);
    std::string line;
    line += " " + ShortDate(k.State.ReadingDate);
    line += "  " + formats::PadRight(k.State.ReadingTime, 8);
    line += "  " + formats::PadRight(k.Record.Catalog, 1);
    line += "    " + formats::PadRight(k.Record.Object, 10);
    line += "  " + formats::PadRight(k.State.FilterName, 12);
    line += " " + std::string(countText);
    line += "   " + formats::PadLeft(IntegrationText(k.Instrument.Board.IntegrationMs), 6);
    line += "  " + formats::PadLeft(PlainInteger(k.Instrument.Board.ScaleSetting), 3);
    AddLogLine(k, std::move(line));
}

void ShowReadingLog(Korvelin& k) {
    if (k.Log.Line[1].empty()) return;
    WriteHeader(k, ReadingHeader);
    RewriteLog(k);
}

void ShowFastModeLine(Korvelin& k, std::string_view timeText, int number, std::string_view countText) {
    WriteHeader(k, FastModeHeader);
    std::string line;
    line += " " + ShortDate(k.Io.Clock.Date());
    line += "  " + std::string(timeText);
    line += "  " + formats::PadRight(formats::IntegerText(number), 7);
    line += "   " + std::string(countText);
    // Covers the rest of a longer reading line on the same row; Print clips the surplus blanks at
    // the frame.
    line += std::string(50, ' ');
    AddLogLine(k, std::move(line));
}

}  // namespace korvelin
