// The data file: opening and closing it from the File menu, the raw header
// and the raw record lines.
#include "korvelin/files/data_file.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "korvelin/files/file_errors.h"
#include "korvelin/files/olist_file.h"
#include "korvelin/files/olist_journal.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/screen/time_date.h"
#include "korvelin/tui/display.h"
#include "platform/files.h"

namespace korvelin {

namespace {
constexpr int Channel = AcquisitionFiles::DataChannel;
using platform::FileError::None;
using platform::FileMode;

// Whether a file stands under the name, even one we may not read: such a
// file is never taken for a new one and emptied.
bool FilePresent(Korvelin& k, std::string_view name) {
    std::error_code ignored;
    return std::filesystem::exists(k.io.files.Resolve(name, true), ignored);
}
}  // namespace

void CloseDataChannel(Korvelin& k) {
    RetryFileStep(k, [&] { return k.io.files.IsOpen(Channel) ? k.io.files.Close(Channel) : None; });
    k.files.HeldOpen = false;
}

void HoldDataFileOpen(Korvelin& k) {
    if (k.files.HeldOpen && k.io.files.IsOpen(Channel)) return;
    CloseDataChannel(k);
    RetryFileStep(k, [&] { return k.io.files.Open(Channel, k.files.DataFileName, FileMode::Append); });
    k.files.HeldOpen = true;
}

void OpenDataFile(Korvelin& k) {
    AcquisitionFiles& f = k.files;
    platform::Files& files = k.io.files;
    if (f.FileState != FilesOpen::Nothing) CloseDataFile(k);
    // A channel left from a failed earlier open is not ours to write to.
    if (files.IsOpen(Channel)) files.Close(Channel);
    f.HeldOpen = false;
    f.HeaderPending = true;

    std::string answer = ASKLINE(k, "Enter output file name:  ");
    f.FileExists = true;
    f.DataFileName = MakeFileName(answer, "RAW");
    const std::string& name = f.DataFileName;

    // Does it exist? Open failures here only decide that it does not.
    if (files.Open(Channel, name, FileMode::Input) != None) {
        if (!FilePresent(k, name)) f.FileExists = false;
    } else if (files.Close(Channel) != None) {
        f.FileExists = false;
    }
    if (!f.FileExists && files.Open(Channel, name, FileMode::Output) != None) f.FileExists = false;

    if (f.FileExists) {
        std::string reply = ASKLINE(k, "File " + name + " exists.  [A]ppend / [r]eplace?  ");
        int opened;
        if (!reply.empty() && std::toupper(static_cast<unsigned char>(reply[0])) == 'R') {
            opened = files.Open(Channel, name, FileMode::Output);
            f.FileExists = false;
        } else {
            opened = files.Open(Channel, name, FileMode::Append);
            f.HeaderPending = false;
        }
        if (opened != None) f.FileExists = false;
    }

    // The write test. It stops at its first failure: reopening a file we
    // could not append to as a new one would empty it. Its two characters
    // are taken back at once: an existing file stays byte for byte as it
    // was, and the first line appended begins where the old contents end.
    long long length = 0;
    bool writable = files.Length(Channel, length) == None && files.Write(Channel, "@\b", false) == None &&
                    files.Truncate(Channel, length) == None;
    if (files.IsOpen(Channel) && files.Close(Channel) != None) writable = false;
    // An empty file has no header to append to (a run stopped before it
    // wrote one): it gets its header as a new file does.
    if (writable && f.FileExists && length == 0) {
        f.FileExists = false;
        f.HeaderPending = true;
    }
    if (writable) {
        writable = files.Open(Channel, name, f.FileExists ? FileMode::Append : FileMode::Output) == None;
    }
    if (!writable) {
        if (files.IsOpen(Channel)) files.Close(Channel);
        MESSAGE(k, "File " + name + " cannot be written to!");
        return;
    }
    f.HeldOpen = true;

    MESSAGE(k, "File " + name + " opened.");
    f.FileState = FilesOpen::DataFile;
    f.FileType = HeaderKind::None;
    ShowFileType(k);
}

void CloseDataFile(Korvelin& k) {
    k.files.FileState = FilesOpen::Nothing;
    CloseDataChannel(k);
    MESSAGE(k, "File " + k.files.DataFileName + " closed.");
    CloseOList(k);
    k.files.FileType = HeaderKind::None;
    ShowFileType(k);
    k.state.CompressionAsked = false;
}

void WriteRawHeader(Korvelin& k, std::string_view telescope, std::string_view observer,
                    std::string_view conditions) {
    AcquisitionFiles& f = k.files;
    if (f.FileExists) return;
    f.HeaderPending = false;
    if (f.DataFileName.empty()) return;
    HoldDataFileOpen(k);
    // One write for the whole header: a failure leaves no part of it behind.
    std::string header = JoinLines(RawHeaderLines(f.DataFileName, k.state.HardwareType, UTDateText(k),
                                                  telescope, observer, conditions));
    RetryFileStep(k, [&] { return k.io.files.Write(Channel, header, true); });
    RetryFileStep(k, [&] { return k.io.files.Sync(Channel); });
    f.FileType = HeaderKind::SlowMode;
    ShowFileType(k);
    CloseDataChannel(k);
}

void WriteRawRecord(Korvelin& k, ReadingRecord& record) {
    if (k.files.DataFileName.empty()) {
        MESSAGE(k, NotRecordedMessage);
        record.Comments = std::string(20, ' ');
        record.Unwritten = false;
        return;
    }
    CloseDataChannel(k);
    RetryFileStep(k, [&] { return k.io.files.Open(Channel, k.files.DataFileName, FileMode::Append); });
    std::string line = RawRecordLine(record);
    // The last line of an OList entry: the journal first, so that it
    // always knows of the line before the disk holds it.
    if (k.state.OListRun && k.state.RecordPending) JournalEntryLine(k, record, line);
    RetryFileStep(k, [&] { return k.io.files.Write(Channel, line, true); });
    RetryFileStep(k, [&] { return k.io.files.Sync(Channel); });
    record.Comments = std::string(20, ' ');
    record.Unwritten = false;
    CloseDataChannel(k);
}

int FileState(const Korvelin& k) { return static_cast<int>(k.files.FileState); }
int FileType(const Korvelin& k) { return static_cast<int>(k.files.FileType); }
int HeaderPending(const Korvelin& k) { return k.files.HeaderPending ? 1 : 0; }

}  // namespace korvelin
