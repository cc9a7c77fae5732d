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
    return std::filesystem::exists(k.Io.Files.Resolve(name, true), ignored);
}

// Why an existing file is not one of ours to replace, or empty when it is:
// ours is empty, or begins with the first line of a raw or a FastMode
// header. A file we cannot read is not emptied unseen.
std::string NotReplaceable(Korvelin& k, std::string_view name) {
    platform::Files& files = k.Io.Files;
    int channel = files.FreeChannel();
    if (channel == 0 || files.Open(channel, name, FileMode::Input) != None) return "cannot be read";
    std::string first;
    bool empty = files.AtEnd(channel);
    platform::FileError read = empty ? None : files.ReadLine(channel, first);
    files.Close(channel);
    if (empty) return "";
    if (read != None) return "cannot be read";
    std::size_t text = first.find_first_not_of(' ');
    bool ours = text != std::string::npos && first.compare(text, 9, "FILENAME=") == 0;
    return ours ? "" : "is not a data file";
}
void CloseChannel(Korvelin& k) {
    RetryFileStep(k, [&] { return k.Io.Files.IsOpen(Channel) ? k.Io.Files.Close(Channel) : None; });
    k.Files.HeldOpen = false;
    k.Files.HeldKept = false;
}

// Opens the data file for a record line; or, when it can no longer take
// one, says why: it has gone (deleted while the program ran: appending
// would make a new file without its header), it is no regular file any
// more, or it has been made read-only.
std::string OpenForRecord(Korvelin& k) {
    platform::Files& files = k.Io.Files;
    const std::string& name = k.Files.DataFileName;
    platform::EntryKind kind = files.KindOf(name);
    if (kind == platform::EntryKind::Missing) return "has gone";
    if (kind != platform::EntryKind::Regular) return "is now " + std::string(platform::EntryKindText(kind));
    std::string refusal;
    RetryFileStep(k, [&] {
        platform::FileError code = files.Open(Channel, name, FileMode::Append);
        if (code == platform::FileError::PathFileAccess) {
            refusal = "cannot be written to";
            return None;
        }
        return code;
    });
    return refusal;
}

// A record line the data file cannot take goes to the file of kept lines
// beside it, and the observer is told where. An OList run halts after the
// entry in progress, its journal left naming the last line the data file
// holds, so a resume takes the kept entries again.
void KeepRecordLine(Korvelin& k, std::string_view line, const std::string& refusal) {
    platform::Files& files = k.Io.Files;
    std::string kept = KeptLinesName(k.Files.DataFileName);
    RetryFileStep(k, [&] { return files.Open(Channel, kept, FileMode::Append); });
    RetryFileStep(k, [&] { return files.Write(Channel, line, true); });
    RetryFileStep(k, [&] { return files.Sync(Channel); });
    CloseDataChannel(k);
    k.Files.KeptLinesMessage = "File " + files.ShownName(k.Files.DataFileName) + " " + refusal +
                               ": the reading is kept in " + files.ShownName(kept) + ".";
    MESSAGE(k, k.Files.KeptLinesMessage);
    if (k.State.OListRun) k.State.HaltRequested = true;
}

}  // namespace

void CloseDataChannel(Korvelin& k) {
    // What a held-open file took since it was deleted goes with its last
    // descriptor: it is kept first.
    CheckHeldDataFile(k);
    CloseChannel(k);
}

void HoldDataFileOpen(Korvelin& k) {
    if (k.Files.HeldOpen && k.Io.Files.IsOpen(Channel)) return;
    CloseDataChannel(k);
    std::string refusal = OpenForRecord(k);
    if (!refusal.empty()) {
        // The points go beside it, as record lines do.
        platform::Files& files = k.Io.Files;
        std::string kept = KeptLinesName(k.Files.DataFileName);
        RetryFileStep(k, [&] { return files.Open(Channel, kept, FileMode::Append); });
        k.Files.HeldKept = true;
        k.Files.KeptLinesMessage = "File " + files.ShownName(k.Files.DataFileName) + " " + refusal +
                                   ": the points are kept in " + files.ShownName(kept) + ".";
        MESSAGE(k, k.Files.KeptLinesMessage);
    }
    k.Files.HeldOpen = true;
}

void CheckHeldDataFile(Korvelin& k) {
    AcquisitionFiles& f = k.Files;
    platform::Files& files = k.Io.Files;
    if (!f.HeldOpen || f.HeldKept || !files.IsOpen(Channel) || files.StillNamed(Channel, f.DataFileName)) return;
    std::string kept = KeptLinesName(f.DataFileName);
    RetryFileStep(k, [&] { return files.CopyOpenFile(Channel, kept); });
    CloseChannel(k);
    f.KeptLinesMessage = "File " + files.ShownName(f.DataFileName) + " has gone: what it held is kept in " +
                         files.ShownName(kept) + ".";
    MESSAGE(k, f.KeptLinesMessage);
}

void OpenDataFile(Korvelin& k) {
    AcquisitionFiles& f = k.Files;
    platform::Files& files = k.Io.Files;
    if (f.FileState != FilesOpen::Nothing) CloseDataFile(k);
    // A channel left from a failed earlier open is not ours to write to.
    if (files.IsOpen(Channel)) files.Close(Channel);
    f.HeldOpen = false;
    f.HeaderPending = true;

    std::string answer = ASKLINE(k, "Enter output file name:  ");
    f.FileExists = true;
    f.DataFileName = MakeFileName(answer, "RAW");
    const std::string& name = f.DataFileName;
    std::string shown = files.ShownName(name);

    // Only a regular file is a data file: a link is never followed to what
    // it names, and a fifo or a device is never opened.
    platform::EntryKind kind = files.KindOf(name);
    if (kind != platform::EntryKind::Missing && kind != platform::EntryKind::Regular) {
        MESSAGE(k, "File " + shown + " is " + std::string(platform::EntryKindText(kind)) + ": not opened!");
        return;
    }

    // Does it exist? Open failures here only decide that it does not.
    if (files.Open(Channel, name, FileMode::Input) != None) {
        if (!FilePresent(k, name)) f.FileExists = false;
    } else if (files.Close(Channel) != None) {
        f.FileExists = false;
    }
    if (!f.FileExists && files.Open(Channel, name, FileMode::Output) != None) f.FileExists = false;

    if (f.FileExists) {
        std::string reply = ASKLINE(k, "File " + shown + " exists.  [A]ppend / [r]eplace?  ");
        platform::FileError opened;
        if (!reply.empty() && std::toupper(static_cast<unsigned char>(reply[0])) == 'R') {
            if (std::string why = NotReplaceable(k, name); !why.empty()) {
                MESSAGE(k, "File " + shown + " " + why + ": not replaced!");
                return;
            }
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
        MESSAGE(k, "File " + shown + " cannot be written to!");
        return;
    }
    f.HeldOpen = true;

    MESSAGE(k, "File " + shown + " opened.");
    f.FileState = FilesOpen::DataFile;
    f.FileType = HeaderKind::None;
    ShowFileType(k);
}

void CloseDataFile(Korvelin& k) {
    k.Files.FileState = FilesOpen::Nothing;
    CloseDataChannel(k);
    MESSAGE(k, "File " + k.Files.DataFileName + " closed.");
    CloseOList(k);
    k.Files.FileType = HeaderKind::None;
    ShowFileType(k);
    k.State.CompressionAsked = false;
}

void WriteRawHeader(Korvelin& k, std::string_view telescope, std::string_view observer,
                    std::string_view conditions) {
    AcquisitionFiles& f = k.Files;
    if (f.FileExists) return;
    f.HeaderPending = false;
    if (f.DataFileName.empty()) return;
    HoldDataFileOpen(k);
    // One write for the whole header: a failure leaves no part of it behind.
    std::string header = JoinLines(RawHeaderLines(f.DataFileName, k.State.HardwareType, UTDateText(k),
                                                  telescope, observer, conditions));
    RetryFileStep(k, [&] { return k.Io.Files.Write(Channel, header, true); });
    RetryFileStep(k, [&] { return k.Io.Files.Sync(Channel); });
    f.FileType = HeaderKind::SlowMode;
    ShowFileType(k);
    CloseDataChannel(k);
}

void WriteRawRecord(Korvelin& k, ReadingRecord& record) {
    if (k.Files.DataFileName.empty()) {
        MESSAGE(k, NotRecordedMessage);
        record.Comments = std::string(20, ' ');
        record.Unwritten = false;
        return;
    }
    CloseDataChannel(k);
    std::string line = RawRecordLine(record);
    std::string refusal = OpenForRecord(k);
    if (!refusal.empty()) {
        KeepRecordLine(k, line, refusal);
    } else {
        // The last line of an OList entry: the journal first, so that it
        // always knows of the line before the disk holds it.
        if (k.State.OListRun && k.State.RecordPending) JournalEntryLine(k, record, line);
        RetryFileStep(k, [&] { return k.Io.Files.Write(Channel, line, true); });
        RetryFileStep(k, [&] { return k.Io.Files.Sync(Channel); });
    }
    record.Comments = std::string(20, ' ');
    record.Unwritten = false;
    CloseDataChannel(k);
}

std::string KeptLinesName(std::string_view dataFileName) { return std::string(dataFileName) + ".KPT"; }

int FileState(const Korvelin& k) { return static_cast<int>(k.Files.FileState); }
int FileType(const Korvelin& k) { return static_cast<int>(k.Files.FileType); }
int HeaderPending(const Korvelin& k) { return k.Files.HeaderPending ? 1 : 0; }

}  // namespace korvelin
