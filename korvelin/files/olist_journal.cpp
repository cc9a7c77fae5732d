/*
 * Records how far an OList run has got and works out from that record where a later run should go
 * on. Before an entry's last line is written, JournalEntryLine stores the list's identity, the
 * data file's size and checksum, and the line's own length and checksum. When a list is opened,
 * OfferResume parses that text, has CheckJournal compare it with the present files and, if the
 * observer agrees, reads entries until the list stands at the right one. The identity that
 * TakeOListIdentity leaves in k.Files is what both sides compare, so it must be taken before
 * either is used.
 */
#include "korvelin/files/olist_journal.h"

#include <charconv>
#include <cstdio>
#include <map>

#include "korvelin/files/olist_file.h"
#include "korvelin/screen/message_line.h"
#include "platform/files.h"
#include "formats/numbers.h"
#include "formats/text.h"

namespace korvelin {

namespace {

using platform::FileError::None;
using platform::FileError::PastEnd;

constexpr std::string_view JournalTitle = "* KORVELIN keeps this file while an OList runs, to go on after a restart.";

// Sixteen digits with leading zeros and the closing null fill the 17 bytes exactly.
std::string Hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool ReadNumber(std::string_view text, std::uint64_t& value, int base) {
    return formats::ParseWholeNumber(text, value, base);
}

// A whole file through a channel of its own, byte for byte.
platform::FileError ReadWhole(Korvelin& k, std::string_view name, std::string& bytes) {
    // Cleared first, so a file that cannot be opened leaves the caller with empty bytes and not
    // with old ones.
    bytes.clear();
    platform::Files& files = k.Io.Files;
    int channel = files.FreeChannel();
    if (channel == 0) return platform::FileError::TooManyFiles;
    platform::FileError code = files.Open(channel, name, platform::FileMode::Input);
    if (code != None) return code;
    std::string chunk;
    for (;;) {
        code = files.ReadChars(channel, 65536, chunk);
        // The chunk is added before the code is looked at, so what a short last read delivers is
        // kept. PastEnd is the normal way out of this loop and is returned as None.
        bytes += chunk;
        if (code != None) break;
    }
    files.Close(channel);
    return code == PastEnd ? None : code;
}

std::string Plain(long long value) { return formats::Trim(formats::IntegerText(value)); }

// The list as it stands now, and the data file it records into.
OListJournal Identity(const Korvelin& k) {
    // Entry, Offset and the line's fields stay 0 here; JournalEntryLine fills them in, and
    // CheckJournal does not read them from its now argument.
    OListJournal now;
    now.Olist = k.Files.OListName;
    now.OlistBytes = k.Files.OListBytes;
    now.OlistHash = k.Files.OListHash;
    now.Entries = k.Files.OListEntries;
    now.DataFile = k.Files.DataFileName;
    return now;
}

}  // namespace

std::string JournalName(std::string_view dataFileName) { return std::string(dataFileName) + ".JNL"; }

std::uint64_t Checksum(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : bytes) {
        // Without the cast a char above 127 could be sign-extended and change the upper bits of
        // the hash. The multiplication is meant to wrap at 64 bits, and empty input gives the
        // starting value.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// The title begins with '*', which ParseJournal skips. The keys and number bases here must stay
// the same as those it looks up: the hashes are hexadecimal, the other numbers decimal.
std::string JournalText(const OListJournal& j) {
    std::string text;
    auto line = [&](std::string_view key, const std::string& value) {
        text += std::string(key) + "=" + value + "\r\n";
    };
    text += std::string(JournalTitle) + "\r\n";
    line("OLIST", j.Olist);
    line("OLISTBYTES", std::to_string(j.OlistBytes));
    line("OLISTHASH", Hex(j.OlistHash));
    line("ENTRIES", std::to_string(j.Entries));
    line("DATAFILE", j.DataFile);
    line("ENTRY", std::to_string(j.Entry));
    line("OFFSET", std::to_string(j.Offset));
    line("PREFIXHASH", Hex(j.PrefixHash));
    line("LINEBYTES", std::to_string(j.LineBytes));
    line("LINEHASH", Hex(j.LineHash));
    return text;
}

// Everything is gathered in a local journal and copied to j only at the end, so a text that is
// refused leaves j as it was.
bool ParseJournal(std::string_view text, OListJournal& j) {
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view row = text.substr(start, end - start);
        start = end + 1;
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        if (row.empty() || row.front() == '*') continue;
        // Splitting at the first '=' lets a file name hold one. A key that comes twice keeps its
        // last value, and an unknown key is ignored.
        std::size_t equals = row.find('=');
        if (equals == std::string_view::npos) return false;
        values[std::string(row.substr(0, equals))] = std::string(row.substr(equals + 1));
    }
    auto number = [&](const char* key, std::uint64_t& value, int base) {
        auto it = values.find(key);
        return it != values.end() && ReadNumber(it->second, value, base);
    };
    std::uint64_t entries = 0, entry = 0;
    OListJournal read;
    if (!values.count("OLIST") || !values.count("DATAFILE")) return false;
    read.Olist = values["OLIST"];
    read.DataFile = values["DATAFILE"];
    if (!number("OLISTBYTES", read.OlistBytes, 10) || !number("OLISTHASH", read.OlistHash, 16) ||
        !number("ENTRIES", entries, 10) || !number("ENTRY", entry, 10) || !number("OFFSET", read.Offset, 10) ||
        !number("PREFIXHASH", read.PrefixHash, 16) || !number("LINEBYTES", read.LineBytes, 10) ||
        !number("LINEHASH", read.LineHash, 16))
        return false;
    // The entry must lie from 1 to the number of entries, and the upper limit on entries makes
    // both casts to int below fit.
    if (entry < 1 || entry > entries || entries > 1'000'000) return false;
    read.Entries = static_cast<int>(entries);
    read.Entry = static_cast<int>(entry);
    j = read;
    return true;
}

// The checks run from the names to the contents, and the first difference decides the answer.
// Names are compared without regard to case.
ResumePoint CheckJournal(const OListJournal& j, const OListJournal& now, std::string_view data) {
    ResumePoint point;
    if (formats::Upper(j.Olist) != formats::Upper(now.Olist)) {
        point.Match = JournalMatch::OtherList;
    } else if (formats::Upper(j.DataFile) != formats::Upper(now.DataFile)) {
        point.Match = JournalMatch::OtherDataFile;
    } else if (j.OlistBytes != now.OlistBytes || j.OlistHash != now.OlistHash || j.Entries != now.Entries) {
        point.Match = JournalMatch::ListChanged;
    } else if (data.size() < j.Offset || Checksum(data.substr(0, j.Offset)) != j.PrefixHash) {
        point.Match = JournalMatch::DataChanged;
    } else {
        // The size was checked above, so this unsigned subtraction cannot wrap. With Offset 1000,
        // LineBytes 80 and Entry 5, a file of 1080 bytes whose last 80 match gives Next 6, while
        // one of 1040 bytes gives Next 5. If the list has only 5 entries, Next 6 means Finished.
        bool written = data.size() - j.Offset >= j.LineBytes &&
                       Checksum(data.substr(j.Offset, j.LineBytes)) == j.LineHash;
        point.Next = written ? j.Entry + 1 : j.Entry;
        point.Match = point.Next > j.Entries ? JournalMatch::Finished : JournalMatch::Resume;
    }
    return point;
}

// The entries are counted on a channel of their own, so the place of the open list does not move.
// Setting OListEntriesRead to 0 is right only while that list stands before its first entry.
void TakeOListIdentity(Korvelin& k, const std::string& olistName) {
    AcquisitionFiles& f = k.Files;
    f.OListName = olistName;
    f.OListEntriesRead = 0;
    std::string list;
    ReadWhole(k, olistName, list);
    f.OListBytes = list.size();
    f.OListHash = Checksum(list);
    f.OListEntries = CountOListEntries(k, olistName);
}

void OfferResume(Korvelin& k, const std::string& olistName) {
    AcquisitionFiles& f = k.Files;
    TakeOListIdentity(k, olistName);
    // The journal's name is made from the data file's, so without one there is nothing to look
    // for. The list's identity has been taken by then, which OListChanged needs in any case.
    if (f.DataFileName.empty()) return;

    std::string name = JournalName(f.DataFileName);
    std::string text;
    platform::FileError code = ReadWhole(k, name, text);
    // No journal is the ordinary case and passes without a message.
    if (code == platform::FileError::NotFound) return;
    OListJournal journal;
    if (code != None || !ParseJournal(text, journal)) {
        // A fifo or a device under the journal's name is never waited on.
        platform::EntryKind kind = k.Io.Files.KindOf(name);
        bool odd = kind != platform::EntryKind::Regular && kind != platform::EntryKind::Missing;
        MESSAGE(k, "Journal " + name + (odd ? " is " + std::string(platform::EntryKindText(kind)) : " cannot be read") +
                       ": ignored.");
        return;
    }
    std::string data;
    ReadWhole(k, f.DataFileName, data);
    ResumePoint point = CheckJournal(journal, Identity(k), data);
    switch (point.Match) {
    case JournalMatch::OtherList:
        MESSAGE(k, "Journal " + name + " is for another OList: ignored.");
        return;
    case JournalMatch::OtherDataFile:
        MESSAGE(k, "Journal " + name + " is for another data file: ignored.");
        return;
    case JournalMatch::ListChanged:
        MESSAGE(k, "OList " + olistName + " has changed since its journal: journal ignored.");
        return;
    case JournalMatch::DataChanged:
        MESSAGE(k, "Data file " + f.DataFileName + " does not hold its journal's lines: journal ignored.");
        return;
    case JournalMatch::Finished:
        // A run that ended before it could remove its journal.
        k.Io.Files.Remove(name);
        return;
    case JournalMatch::Resume:
        break;
    }
    // Next is 1 when the first entry's line never reached the data file; the list already stands
    // there, so nothing is asked.
    if (point.Next <= 1) return;
    std::string answer =
        ASKLINE(k, "Resume at entry " + Plain(point.Next) + " of " + Plain(f.OListEntries) + "? <[Y]/N> ");
    // Only an answer beginning with N or n declines; an empty line takes the default, Y.
    if (!answer.empty() && (answer[0] == 'N' || answer[0] == 'n')) {
        MESSAGE(k, "OList " + olistName + " opened.");
        return;
    }
    // For Next 6 this reads five entries and leaves the sixth to come. ReadOListEntry does the
    // counting, and the message below names the entry really reached, even if the list ran out
    // early.
    while (f.OListEntriesRead < point.Next - 1 && !AtEndOfOList(k)) {
        if (ReadOListEntry(k).Ended) break;
    }
    MESSAGE(k, "OList " + olistName + " opened at entry " + Plain(f.OListEntriesRead + 1) + ".");
}

bool OListChanged(Korvelin& k) {
    const AcquisitionFiles& f = k.Files;
    std::string list;
    // A list that cannot be read counts as changed, so RestartChangedOList tries to open it afresh
    // instead of reading on.
    if (ReadWhole(k, f.OListName, list) != None) return true;
    return list.size() != f.OListBytes || Checksum(list) != f.OListHash;
}

void JournalEntryLine(Korvelin& k, const ReadingRecord& record, std::string_view line) {
    AcquisitionFiles& f = k.Files;
    // Nothing is journalled without a data file, for a reading that belongs to no list entry, or
    // for a list counted as empty.
    if (f.DataFileName.empty() || record.OListEntry < 1 || f.OListEntries < 1) return;
    std::string name = JournalName(f.DataFileName);
    OListJournal journal = Identity(k);
    journal.Entry = record.OListEntry;
    std::string data;
    platform::FileError code = ReadWhole(k, f.DataFileName, data);
    // The size now is the place where the line will begin, so this must run before the line is
    // appended.
    journal.Offset = data.size();
    journal.PrefixHash = Checksum(data);
    // The line comes without its end. CheckJournal finds it written only if the data file receives
    // these same bytes, the carriage return and line feed included.
    std::string whole = std::string(line) + "\r\n";
    journal.LineBytes = whole.size();
    journal.LineHash = Checksum(whole);
    // If the data file could not be read, its offset and checksum mean nothing, so no journal is
    // written and the branch below removes the old one.
    if (code == None) code = k.Io.Files.ReplaceWhole(name, JournalText(journal));
    if (code != None) {
        // An old journal left behind would name a line long since followed
        // by others, and a restart would take those entries again.
        k.Io.Files.Remove(name);
        MESSAGE(k, "Journal " + name + " cannot be written: a restart begins the list again.");
    }
}

void EndJournal(Korvelin& k) {
    if (!k.Files.DataFileName.empty()) k.Io.Files.Remove(JournalName(k.Files.DataFileName));
}

}  // namespace korvelin
