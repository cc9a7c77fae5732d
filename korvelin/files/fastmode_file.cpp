// The FastMode part of the data file: its header and one line per point,
// written into the held-open data file.
#include "korvelin/files/fastmode_file.h"

#include <filesystem>

#include "korvelin/files/data_file.h"
#include "korvelin/files/file_errors.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/tui/display.h"
#include "platform/files.h"

namespace korvelin {

namespace {
constexpr int Channel = AcquisitionFiles::DataChannel;

// A word the shell takes as it stands, or the word in single quotes; never
// one the program would take for an option.
std::string ShellWord(std::string word) {
    if (!word.empty() && word[0] == '-') word = "./" + word;
    bool plain = !word.empty();
    for (char c : word) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-' || c == '/' || c == '+' || c == ',';
        plain = plain && ok;
    }
    if (plain) return word;
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
}  // namespace

void WriteFastRecord(Korvelin& k, const FastPoint& point) {
    if (k.Files.DataFileName.empty()) {
        MESSAGE(k, NotRecordedMessage);
        return;
    }
    if (!k.Fast.RunHeaderWritten) WriteFastHeader(k);
    HoldDataFileOpen(k);
    std::string line = FastPointLine(point);
    RetryFileStep(k, [&] { return k.Io.Files.Write(Channel, line, true); });
}

void WriteFastHeader(Korvelin& k) {
    // Each run is dated by a header of its own, appended or not, so its
    // points' UT dates stand in the file whatever came before them.
    HoldDataFileOpen(k);
    // One write for the whole header: a failure leaves no part of it behind.
    std::string header =
        JoinLines(FastHeaderLines(k.Files.DataFileName, k.State.HardwareType, k.Fast.RunDate, k.Fast.RunTiming));
    RetryFileStep(k, [&] { return k.Io.Files.Write(Channel, header, true); });
    k.Fast.RunHeaderWritten = true;
    if (k.Files.HeaderPending) {
        k.Files.HeaderPending = false;
        k.Files.FileType = HeaderKind::FastMode;
        ShowFileType(k);
    }
}

std::string PictureCommand(Korvelin& k) {
    namespace fs = std::filesystem;
    // The file as it stands on the disk, from the observing directory: a
    // DOS path becomes its directories, a name its letter case on the disk.
    fs::path file = k.Io.Files.Resolve(k.Files.DataFileName, true).lexically_normal();
    fs::path here = k.Io.Files.Resolve(".", false).lexically_normal();
    fs::path relative = file.lexically_relative(here);
    if (relative.empty() || *relative.begin() == "..") relative = file;
    fs::path picture = file.filename();
    picture.replace_extension(".png");
    return "korvelin-reduce --plot " + ShellWord(picture.string()) + " " + ShellWord(relative.string());
}

void SyncFastFile(Korvelin& k) {
    if (!k.Files.HeldOpen || !k.Io.Files.IsOpen(Channel)) return;
    CheckHeldDataFile(k);
    if (!k.Files.HeldOpen) return;
    RetryFileStep(k, [&] { return k.Io.Files.Sync(Channel); });
}

}  // namespace korvelin
