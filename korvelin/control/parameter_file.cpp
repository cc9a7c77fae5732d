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
#include "korvelin/lines/parameter_items.h"
#include "korvelin/files/mount_lines.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/tui/display.h"
#include "platform/file_problem.h"
#include "platform/files.h"
#include "formats/text.h"

namespace korvelin {

namespace {

constexpr std::string_view FileName = "dparms.cfg";
constexpr int Items = ParameterItems;
constexpr int MaxLines = ParameterComments::LinesPerSection;

void StoreComments(ObservingState& s, const ParsedParameters& p) {
    auto& store = s.ParameterFileComments;
    for (int section = 1; section <= ParameterComments::Sections; ++section) {
        auto& lines = store.Lines[section];
        for (auto& line : lines) line.clear();
        const auto& read = p.Comments[section];
        for (std::size_t i = 0; i < read.size(); ++i) lines[i + 1] = read[i];
    }
    store.TailLines = static_cast<int>(p.Comments[8].size());
}

std::string ProblemText(platform::FileError code, const platform::ReplaceResult& detail) {
    using E = platform::FileError;
    // What the code cannot tell apart: a medium that takes no writes at all,
    // and a name that stands for a link or a device.
    if (detail.Outcome == platform::ReplaceOutcome::NotRegular) return "not a regular file";
    if (detail.Error == EROFS) return "read-only file system";
    switch (code) {
    case E::AccessDenied:
    case E::PathFileAccess: return "access denied";
    case E::DiskFull: return "disk full";
    case E::PathNotFound: return "directory not found";
    case E::DeviceIO:
    case E::MediaError: return "disk error";
    default: return "file error " + std::to_string(platform::FileErrorNumber(code));
    }
}

}  // namespace

void ReadParameterFile(Korvelin& k) {
    platform::FileError openError = platform::FileError::None;
    ParsedParameters p = ParseFile(k.Io.Files, AcquisitionFiles::ParameterChannel, Items, true, openError);
    if (openError != platform::FileError::None && k.Io.Files.KindOf(FileName) != platform::EntryKind::Missing) {
        // It is there but cannot be read: --init would keep it as it is.
        std::string why = "DPARMS.CFG " + platform::UnreadableText(k.Io.Files, FileName, openError) + ".";
        EndOnPlainScreen(k,
                         {"Fatal error: The file DPARMS.CFG cannot be used.", why, "",
                          "Make it a readable text file and start KORVELIN again."},
                         ExitStatus::BadConfiguration);
    }
    if (openError != platform::FileError::None) {
        EndOnPlainScreen(k,
                         {"Fatal error: The file DPARMS.CFG is not in the current directory.",
                          "If you cannot find your DPARMS.CFG file, see section II.1 of the PMX",
                          "control software manual for the format of the file.  From that you",
                          "can use any standard text editor to write a new file.", MissingFileRemedy},
                         ExitStatus::MissingFile);
    }
    if (p.BadHardware)
        FatalError(k, "Error in DPARMS.CFG:  Invalid Hardware type: " + formats::IntegerText(p.HardwareType) +
                          " on line " + std::to_string(p.HardwareLine) + ".");
    if (!p.Error.empty()) {
        EndOnPlainScreen(k,
                         {"Fatal error: The file DPARMS.CFG cannot be used.", p.Error, p.Detail, "",
                          "Correct the file with any standard text editor and start KORVELIN again."},
                         ExitStatus::BadConfiguration);
    }
    ObservingState& s = k.State;
    s.NightMode = p.NightMode;
    s.HourOffset = p.HourOffset;
    s.ClockKind = p.ClockKind;
    k.Instrument.Board.BasePort = p.BasePort;
    s.HardwareType = p.HardwareType;
    s.FilterPositions = p.FilterPositions;
    k.Instrument.Board.AutoScale = p.AutoScale;
    StoreComments(s, p);
    k.MountState.Settings = ReadMountLines(p.Comments[8]);
}

void WriteParameterFile(Korvelin& k) {
    ObservingState& s = k.State;
    // The observer may have edited the comments while the program ran: take
    // them from the file as it is now, as long as it still reads cleanly.
    platform::FileError openError = platform::FileError::None;
    ParsedParameters current = ParseFile(k.Io.Files, AcquisitionFiles::ParameterChannel, Items, false, openError);
    if (openError == platform::FileError::None && current.Error.empty()) StoreComments(s, current);
    PutMountLines(s.ParameterFileComments, k.MountState.Settings);

    const auto& store = s.ParameterFileComments;
    std::string contents;
    auto add = [&contents](std::string_view line) {
        contents += line;
        contents += "\r\n";
    };
    const std::string items[Items + 1] = {
        "",
        s.NightMode ? "NightMode" : "Standard",
        formats::IntegerText(s.HourOffset),
        s.ClockKind,
        formats::IntegerText(k.Instrument.Board.BasePort),
        formats::IntegerText(s.HardwareType),
        formats::IntegerText(s.FilterPositions),
        k.Instrument.Board.AutoScale || s.AutoScaleSetAside ? "Auto" : "Manual",
    };
    for (int section = 1; section <= Items; ++section) {
        for (int i = 1; i <= MaxLines && !store.Lines[section][i].empty(); ++i) add(store.Lines[section][i]);
        add(items[section]);
    }
    for (int i = 1; i <= store.TailLines && i <= MaxLines; ++i) add(store.Lines[8][i]);

    // The new file replaces the old one whole or not at all, under the name
    // the observer gave it.
    auto existing = k.Io.Files.Resolve(FileName, true);
    std::string name = std::filesystem::exists(existing) ? existing.filename().string() : std::string("DPARMS.CFG");
    platform::ReplaceResult detail;
    platform::FileError code = k.Io.Files.ReplaceWhole(name, contents, &detail);
    if (code == platform::FileError::None) {
        s.ParameterFileProblem.clear();
        return;
    }
    s.ParameterFileProblem =
        "DPARMS.CFG not saved (" + ProblemText(code, detail) + "); it holds for this run only.";
    MESSAGE(k, s.ParameterFileProblem);
}

void ToggleNightMode(Korvelin& k) {
    k.State.NightMode = !k.State.NightMode;
    WriteParameterFile(k);
    RedrawScreen(k);
    // The redraw blanks the message window; a failed save must still be seen.
    if (!k.State.ParameterFileProblem.empty()) MESSAGE(k, k.State.ParameterFileProblem);
}

int PeekBasePort(platform::Files& files) {
    int channel = files.FreeChannel();
    platform::FileError openError = platform::FileError::None;
    ParsedParameters p = ParseFile(files, channel, 4, false, openError);
    if (openError != platform::FileError::None || p.ItemsRead < 4) return 0x300;
    return p.BasePort;
}

}  // namespace korvelin
