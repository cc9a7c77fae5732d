// The OList reader: opening a list from the File menu and reading it entry
// by entry for the OList run.
#include "korvelin/files/olist_file.h"

#include <cctype>

#include "korvelin/files/data_file.h"
#include "korvelin/files/file_errors.h"
#include "korvelin/files/olist_journal.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/tui/display.h"
#include "platform/files.h"
#include "formats/olist_name.h"

namespace korvelin {

namespace {
constexpr int Channel = AcquisitionFiles::OListChannel;
using platform::FileError::None;
using platform::FileError::PastEnd;

// One read of an entry. Running out of file is the list's end, not a fault;
// any other failure is reported and the read tried again.
bool ReadPart(Korvelin& k, const std::function<platform::FileError()>& read) {
    // Turning PastEnd into None makes the retry step take the end of the file as success; the flag
    // carries the difference out to the caller.
    bool ended = false;
    RetryFileStep(k, [&] {
        platform::FileError code = read();
        if (code == PastEnd) {
            ended = true;
            return None;
        }
        return code;
    });
    return !ended;
}

OListEntry ReadEntry(Korvelin& k, int channel) {
    OListEntry entry;
    platform::Files& files = k.Io.Files;
    std::string lead, object, item;
    // An entry is 3 characters, then 10, then the rest as one item. The reads must run in this
    // order, and || stops at the first that meets the end, so an entry cut short anywhere counts
    // as Ended.
    if (!ReadPart(k, [&] { return files.ReadChars(channel, 3, lead); }) ||
        !ReadPart(k, [&] { return files.ReadChars(channel, 10, object); }) ||
        !ReadPart(k, [&] { return files.ReadItem(channel, item); })) {
        entry.Ended = true;
        return entry;
    }
    // The catalog letter is the second of the three lead characters, blank when fewer were read.
    // std::toupper needs an unsigned char value, since a negative char would be undefined.
    unsigned char catalog = lead.size() > 1 ? static_cast<unsigned char>(lead[1]) : ' ';
    entry.Catalog = std::string(1, static_cast<char>(std::toupper(catalog)));
    entry.Object = object;
    entry.Filter = item.empty() ? "" : item.substr(item.size() - 1);
    return entry;
}

// The title line and the column titles. They are skipped as whole lines: a
// comma in the title (a list name may hold one) must not shift every entry
// after it.
void SkipTitles(Korvelin& k, int channel) {
    std::string skipped;
    for (int i = 0; i < 2; ++i) RetryFileStep(k, [&] { return k.Io.Files.ReadLine(channel, skipped); });
}
}  // namespace

void OpenOList(Korvelin& k) {
    if (k.Files.OListOpen) {
        MESSAGE(k, "An OList is already open!");
        return;
    }
    // Found by the rule MARQUEL saves by, and named when it is not there.
    formats::OListName typed = formats::OListFileName(ASKLINE(k, "Enter OList name: "));
    if (!typed.Problem.empty()) {
        MESSAGE(k, typed.Problem);
        return;
    }
    const std::string& name = typed.File;
    platform::Files& files = k.Io.Files;
    // The channel may still be open although OListOpen is false, and the Open below needs it free.
    if (files.IsOpen(Channel)) files.Close(Channel);
    platform::EntryKind kind = files.KindOf(name);
    // A missing file is let through so that Open fails and the message below can say which name
    // was looked for. Other kinds, such as a fifo or a device, are turned away before Open touches
    // them.
    if (kind != platform::EntryKind::Missing && kind != platform::EntryKind::Regular &&
        kind != platform::EntryKind::Link) {
        MESSAGE(k, "OList " + files.ShownName(name) + " is " + std::string(platform::EntryKindText(kind)) +
                       ": not opened!");
        return;
    }
    if (platform::FileError code = files.Open(Channel, name, platform::FileMode::Input); code != None) {
        if (code == platform::FileError::NotFound || code == platform::FileError::PathNotFound) {
            MESSAGE(k, "That OList does not exist! Looked for " + name + ".");
        } else {
            std::string_view words = FileErrorMessage(code);
            MESSAGE(k, "OList " + name + " cannot be opened: " +
                           (words.empty() ? "file error " + std::to_string(platform::FileErrorNumber(code)) + "." : std::string(words)));
        }
        return;
    }
    MESSAGE(k, "OList " + name + " opened.");
    // The titles must be skipped before OfferResume, which moves on by reading entries from
    // wherever the channel stands.
    SkipTitles(k, Channel);
    k.Files.OListOpen = true;
    k.Files.FileState = FilesOpen::OList;
    OfferResume(k, name);
}

// True means only that the file had changed. After a failed reopening the list is closed, so a
// caller has to look at OListOpen before reading on.
bool RestartChangedOList(Korvelin& k) {
    AcquisitionFiles& f = k.Files;
    if (!f.OListOpen || !OListChanged(k)) return false;
    platform::Files& files = k.Io.Files;
    std::string name = f.OListName;
    CloseOList(k);
    if (files.Open(Channel, name, platform::FileMode::Input) != None) {
        MESSAGE(k, "OList " + files.ShownName(name) + " has changed and cannot be read: closed!");
        return true;
    }
    SkipTitles(k, Channel);
    f.OListOpen = true;
    // This also sets OListEntriesRead back to 0, in step with the channel, which stands before the
    // first entry again.
    TakeOListIdentity(k, name);
    MESSAGE(k, "OList " + files.ShownName(name) + " has changed: it runs from its first entry.");
    return true;
}

void RequireOList(Korvelin& k) {
    if (!k.Files.OListOpen) {
        MESSAGE(k, "You must open an OList first!");
        return;
    }
    k.Files.FileState = FilesOpen::OList;
}

bool AtEndOfOList(Korvelin& k) {
    // A closed channel counts as the end, so a loop that reads until the end stops instead of
    // reading from it.
    if (!k.Io.Files.IsOpen(Channel)) return true;
    return k.Io.Files.AtEnd(Channel);
}

OListEntry ReadOListEntry(Korvelin& k) {
    OListEntry entry = ReadEntry(k, Channel);
    // Only whole entries are counted. OfferResume relies on this count to know which entry comes
    // next.
    if (!entry.Ended) ++k.Files.OListEntriesRead;
    return entry;
}

int CountOListEntries(Korvelin& k, const std::string& name) {
    platform::Files& files = k.Io.Files;
    int channel = files.FreeChannel();
    // 0 stands for no free channel and for a list that cannot be opened as well as for an empty
    // one.
    if (channel == 0 || files.Open(channel, name, platform::FileMode::Input) != None) return 0;
    SkipTitles(k, channel);
    // ReadEntry is used rather than ReadOListEntry, so the run's own OListEntriesRead does not
    // move. A last entry cut short is not counted.
    int count = 0;
    while (!files.AtEnd(channel) && !ReadEntry(k, channel).Ended) ++count;
    files.Close(channel);
    return count;
}

void CloseOList(Korvelin& k) {
    // A channel that is already closed passes as success, so closing twice does no harm.
    RetryFileStep(k, [&] { return k.Io.Files.IsOpen(Channel) ? k.Io.Files.Close(Channel) : None; });
    k.Files.OListOpen = false;
}

}  // namespace korvelin
