// DPARMS.CFG: seven items, each after any number of "*" comment lines, and
// a tail kept as it is. Read once at start-up; rewritten with the observer's
// comments in their places whenever night mode or the time options change.
#include "korvelin/control/parameter_file.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "korvelin/control/redraw_screen.h"
#include "korvelin/control/startup.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/tui/display.h"
#include "platform/files.h"
#include "platform/text.h"

namespace korvelin {

namespace {

constexpr std::string_view FileName = "dparms.cfg";
constexpr int Items = 7;
constexpr int MaxLines = ParameterComments::LinesPerSection;

constexpr const char* ItemNames[Items + 1] = {
    "",
    "the display mode (Standard or NightMode)",
    "the hour offset (a number)",
    "the clock kind (UT or LT)",
    "the base I/O port (such as &H300)",
    "the hardware type (a number 1 to 4)",
    "the number of filter positions (6 or 10)",
    "the scale mode (Manual or Auto)",
};

// The unset marks: an item line that yields one does not set the item.
constexpr int NumberUnset = 42;
constexpr std::string_view ClockKindUnset = "XXXX";

struct ParsedParameters {
    bool NightMode = false;
    int HourOffset = 0;
    std::string ClockKind = "UT";
    int BasePort = 0x300;
    int HardwareType = 1;
    int FilterPositions = 10;
    bool AutoScale = false;
    std::array<std::vector<std::string>, ParameterComments::Sections + 1> sections;   // 8: the tail
    int itemsRead = 0;
    bool badHardware = false;
    std::string error;    // where and why the file cannot be used ("Line 8: ...")
    std::string detail;   // the item concerned, when there is one
};

std::string Where(int line) { return "Line " + std::to_string(line) + ": "; }

// Reads items 1 to lastItem from the lines next() gives (false at the end),
// and with lastItem 7 the tail. With checkHardware an invalid hardware type
// stops the reading after item 5.
ParsedParameters ParseParameters(const std::function<bool(std::string&)>& next, int lastItem, bool checkHardware) {
    ParsedParameters p;
    int lineNumber = 0;
    std::string line;
    for (int item = 1; item <= lastItem; ++item) {
        auto& comments = p.sections[item];
        bool set = false;
        while (!set) {
            if (!next(line)) {
                p.error = Where(lineNumber + 1) + "the file ends before item " + std::to_string(item) + ",";
                p.detail = std::string(ItemNames[item]) + ".";
                return p;
            }
            ++lineNumber;
            if (line.starts_with("*")) {
                if (static_cast<int>(comments.size()) == MaxLines) {
                    p.error = Where(lineNumber) + "more than " + std::to_string(MaxLines) +
                              " comment lines stand before item " + std::to_string(item) + ",";
                    p.detail = std::string(ItemNames[item]) + ".";
                    return p;
                }
                comments.push_back(line);
                continue;
            }
            switch (item) {
            case 1:
                p.NightMode = !line.empty() && (line[0] == 'N' || line[0] == 'n');
                set = true;
                break;
            case 7:
                p.AutoScale = !line.empty() && (line[0] == 'A' || line[0] == 'a');
                set = true;
                break;
            case 3: {
                // Trailing blanks an editor left behind must not turn a UT
                // clock into a local one.
                std::string kind = platform::Upper(platform::TrimRight(line));
                if (kind != ClockKindUnset) {
                    p.ClockKind = kind;
                    set = true;
                }
                break;
            }
            default: {
                std::int16_t value = 0;
                if (!platform::RoundEven16(platform::ReadNumber(line), value)) {
                    p.error = Where(lineNumber) + "a number from -32768 to 32767 was expected for item " +
                              std::to_string(item) + ",";
                    p.detail = std::string(ItemNames[item]) + ".";
                    return p;
                }
                if (value == NumberUnset) break;
                set = true;
                if (item == 2) p.HourOffset = value;
                else if (item == 4) p.BasePort = value;
                else if (item == 5) p.HardwareType = value;
                else p.FilterPositions = value;
                break;
            }
            }
        }
        p.itemsRead = item;
        if (item == 5 && checkHardware && (p.HardwareType < 1 || p.HardwareType > 4)) {
            p.badHardware = true;
            return p;
        }
    }
    if (lastItem < Items) return p;
    auto& tail = p.sections[8];
    while (next(line)) {
        ++lineNumber;
        if (static_cast<int>(tail.size()) == MaxLines) {
            p.error = Where(lineNumber) + "more than " + std::to_string(MaxLines) + " lines follow the last item.";
            return p;
        }
        tail.push_back(line);
    }
    return p;
}

// Reads the file on a channel; false with the error code when it cannot be opened.
ParsedParameters ParseFile(platform::Files& files, int channel, int lastItem, bool checkHardware, int& openError) {
    openError = files.Open(channel, FileName, platform::FileMode::Input);
    if (openError != platform::FileError::None) return {};
    bool readFailed = false;
    int linesRead = 0;
    auto next = [&](std::string& line) {
        if (readFailed || files.AtEnd(channel)) return false;
        if (files.ReadLine(channel, line) != platform::FileError::None) {
            readFailed = true;
            return false;
        }
        ++linesRead;
        return true;
    };
    ParsedParameters p = ParseParameters(next, lastItem, checkHardware);
    files.Close(channel);
    if (readFailed) {
        p.error = Where(linesRead + 1) + "the file could not be read.";
        p.detail.clear();
    }
    return p;
}

void StoreComments(ObservingState& s, const ParsedParameters& p) {
    auto& store = s.parameterComments;
    for (int section = 1; section <= ParameterComments::Sections; ++section) {
        auto& lines = store.lines[section];
        for (auto& line : lines) line.clear();
        const auto& read = p.sections[section];
        for (std::size_t i = 0; i < read.size(); ++i) lines[i + 1] = read[i];
    }
    store.tailLines = static_cast<int>(p.sections[8].size());
}

std::string ProblemText(int code, const platform::ReplaceResult& detail) {
    namespace E = platform::FileError;
    // What the code cannot tell apart: a medium that takes no writes at all,
    // and a name that stands for a link or a device.
    if (detail.outcome == platform::ReplaceResult::Outcome::NotRegular) return "not a regular file";
    if (detail.error == EROFS) return "read-only file system";
    switch (code) {
    case E::AccessDenied:
    case E::PathFileAccess: return "access denied";
    case E::DiskFull: return "disk full";
    case E::PathNotFound: return "directory not found";
    case E::DeviceIO:
    case E::MediaError: return "disk error";
    default: return "file error " + std::to_string(code);
    }
}

}  // namespace

void ReadParameterFile(Korvelin& k) {
    int openError = 0;
    ParsedParameters p = ParseFile(k.io.files, AcquisitionFiles::ParameterChannel, Items, true, openError);
    if (openError != platform::FileError::None) {
        EndOnPlainScreen(k,
                         {"Fatal error: The file DPARMS.CFG is not in the current directory.",
                          "If you cannot find your DPARMS.CFG file, see section II.1 of the PMX",
                          "control software manual for the format of the file.  From that you",
                          "can use any standard text editor to write a new file.", MissingFileRemedy},
                         ExitStatus::MissingFile);
    }
    if (p.badHardware)
        FatalError(k, "Error in DPARMS.CFG:  Invalid Hardware type: " + platform::IntegerText(p.HardwareType));
    if (!p.error.empty()) {
        EndOnPlainScreen(k,
                         {"Fatal error: The file DPARMS.CFG cannot be used.", p.error, p.detail, "",
                          "Correct the file with any standard text editor and start KORVELIN again."},
                         ExitStatus::BadConfiguration);
    }
    ObservingState& s = k.state;
    s.NightMode = p.NightMode;
    s.HourOffset = p.HourOffset;
    s.ClockKind = p.ClockKind;
    k.instrument.board.BasePort = p.BasePort;
    s.HardwareType = p.HardwareType;
    s.FilterPositions = p.FilterPositions;
    k.instrument.board.AutoScale = p.AutoScale;
    StoreComments(s, p);
}

void WriteParameterFile(Korvelin& k) {
    ObservingState& s = k.state;
    // The observer may have edited the comments while the program ran: take
    // them from the file as it is now, as long as it still reads cleanly.
    int openError = 0;
    ParsedParameters current = ParseFile(k.io.files, AcquisitionFiles::ParameterChannel, Items, false, openError);
    if (openError == platform::FileError::None && current.error.empty()) StoreComments(s, current);

    const auto& store = s.parameterComments;
    std::string contents;
    auto add = [&contents](std::string_view line) {
        contents += line;
        contents += "\r\n";
    };
    const std::string items[Items + 1] = {
        "",
        s.NightMode ? "NightMode" : "Standard",
        platform::IntegerText(s.HourOffset),
        s.ClockKind,
        platform::IntegerText(k.instrument.board.BasePort),
        platform::IntegerText(s.HardwareType),
        platform::IntegerText(s.FilterPositions),
        k.instrument.board.AutoScale || s.AutoScaleSetAside ? "Auto" : "Manual",
    };
    for (int section = 1; section <= Items; ++section) {
        for (int i = 1; i <= MaxLines && !store.lines[section][i].empty(); ++i) add(store.lines[section][i]);
        add(items[section]);
    }
    for (int i = 1; i <= store.tailLines && i <= MaxLines; ++i) add(store.lines[8][i]);

    // The new file replaces the old one whole or not at all, under the name
    // the observer gave it.
    auto existing = k.io.files.Resolve(FileName, true);
    std::string name = std::filesystem::exists(existing) ? existing.filename().string() : std::string("DPARMS.CFG");
    platform::ReplaceResult detail;
    int code = k.io.files.ReplaceWhole(name, contents, &detail);
    if (code == platform::FileError::None) {
        s.ParameterFileProblem.clear();
        return;
    }
    s.ParameterFileProblem =
        "DPARMS.CFG not saved (" + ProblemText(code, detail) + "); it holds for this run only.";
    MESSAGE(k, s.ParameterFileProblem);
}

void ToggleNightMode(Korvelin& k) {
    k.state.NightMode = !k.state.NightMode;
    WriteParameterFile(k);
    RedrawScreen(k);
    // The redraw blanks the message window; a failed save must still be seen.
    if (!k.state.ParameterFileProblem.empty()) MESSAGE(k, k.state.ParameterFileProblem);
}

int PeekBasePort(platform::Files& files) {
    int channel = files.FreeChannel();
    int openError = 0;
    ParsedParameters p = ParseFile(files, channel, 4, false, openError);
    if (openError != platform::FileError::None || p.itemsRead < 4) return 0x300;
    return p.BasePort;
}

}  // namespace korvelin
