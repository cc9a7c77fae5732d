// The OList reader: opening a list from the File menu and reading it entry
// by entry for the OList run.
#include "korvelin/files/olist_file.h"

#include <cctype>

#include "korvelin/files/data_file.h"
#include "korvelin/files/file_errors.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/tui/display.h"
#include "platform/files.h"

namespace korvelin {

namespace {
constexpr int Channel = AcquisitionFiles::OListChannel;
using platform::FileError::None;
using platform::FileError::PastEnd;

// One read of an entry. Running out of file is the list's end, not a fault;
// any other failure is reported and the read tried again.
bool ReadPart(Korvelin& k, const std::function<int()>& read) {
    bool ended = false;
    RetryFileStep(k, [&] {
        int code = read();
        if (code == PastEnd) {
            ended = true;
            return None;
        }
        return code;
    });
    return !ended;
}
}  // namespace

void OpenOList(Korvelin& k) {
    if (k.files.OListOpen) {
        MESSAGE(k, "An OList is already open!");
        return;
    }
    std::string name = MakeFileName(ASKLINE(k, "Enter OList name: "), "OLS");
    platform::Files& files = k.io.files;
    if (files.IsOpen(Channel)) files.Close(Channel);
    if (files.Open(Channel, name, platform::FileMode::Input) != None) {
        MESSAGE(k, "That OList does not exist!");
        return;
    }
    MESSAGE(k, "OList " + name + " opened.");
    // The title line and the column titles. They are skipped as whole lines:
    // a comma in the title (a list name may hold one) must not shift every
    // entry after it.
    std::string skipped;
    for (int i = 0; i < 2; ++i) RetryFileStep(k, [&] { return files.ReadLine(Channel, skipped); });
    k.files.OListOpen = true;
    k.files.FileState = FilesOpen::OList;
}

void RequireOList(Korvelin& k) {
    if (!k.files.OListOpen) {
        MESSAGE(k, "You must open an OList first!");
        return;
    }
    k.files.FileState = FilesOpen::OList;
}

bool AtEndOfOList(Korvelin& k) {
    if (!k.io.files.IsOpen(Channel)) return true;
    return k.io.files.AtEnd(Channel);
}

OListEntry ReadOListEntry(Korvelin& k) {
    OListEntry entry;
    platform::Files& files = k.io.files;
    std::string lead, object, item;
    if (!ReadPart(k, [&] { return files.ReadChars(Channel, 3, lead); }) ||
        !ReadPart(k, [&] { return files.ReadChars(Channel, 10, object); }) ||
        !ReadPart(k, [&] { return files.ReadItem(Channel, item); })) {
        entry.ended = true;
        return entry;
    }
    unsigned char catalog = lead.size() > 1 ? static_cast<unsigned char>(lead[1]) : ' ';
    entry.catalog = std::string(1, static_cast<char>(std::toupper(catalog)));
    entry.object = object;
    entry.filter = item.empty() ? "" : item.substr(item.size() - 1);
    return entry;
}

void CloseOList(Korvelin& k) {
    RetryFileStep(k, [&] { return k.io.files.IsOpen(Channel) ? k.io.files.Close(Channel) : None; });
    k.files.OListOpen = false;
}

}  // namespace korvelin
