// FILEOUT: the journal of an OList run. While a list runs, a small file
// beside the data file (its name with ".JNL" added) says how far the run has
// got, so that after a restart or a power cut the list goes on where it
// stopped instead of from its first entry.
//
// The journal is written, and synced, just before the last line of each
// entry goes to the data file. It names that entry, the data file's size
// before the line and checksums of what the file held up to there and of the
// line itself: the data file then tells whether the line reached the disk,
// so a run killed between the two writes neither repeats nor drops an entry.
// It also names the list by its size and checksum, so that a list edited
// since is never taken for the same. The list's end removes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "korvelin/context/korvelin.h"

namespace korvelin {

struct OListJournal {
    std::string Olist;             // the OList's name as it was opened
    std::uint64_t OlistBytes = 0;
    std::uint64_t OlistHash = 0;
    int Entries = 0;               // the entries of the list
    std::string DataFile;          // the data file's name
    int Entry = 0;                 // the entry whose last line was being written
    std::uint64_t Offset = 0;      // the data file's size before that line
    std::uint64_t PrefixHash = 0;  // checksum of the data file up to offset
    std::uint64_t LineBytes = 0;   // the line with its line end
    std::uint64_t LineHash = 0;
};

// Where a journal leaves the run, against the list and the data file as
// they are now.
enum class JournalMatch {
    Resume,          // next is the first entry not yet on the disk
    Finished,        // every entry is on the disk
    OtherList,
    OtherDataFile,
    ListChanged,
    DataChanged,     // the data file no longer holds what the journal names
};
struct ResumePoint {
    JournalMatch Match = JournalMatch::Resume;
    int Next = 1;
};

std::string JournalName(std::string_view dataFileName);
std::string JournalText(const OListJournal& journal);
// False for a text that is not a whole journal.
bool ParseJournal(std::string_view text, OListJournal& journal);
// 64-bit FNV-1a: enough to tell an edited file from the same one.
std::uint64_t Checksum(std::string_view bytes);
// now: the list and data file names and the list's size, checksum and
// entries as they are; data: the data file's contents.
ResumePoint CheckJournal(const OListJournal& journal, const OListJournal& now, std::string_view data);

// The OList reader, once a list has been opened: takes the list's size,
// checksum and entries, and when the data file's journal matches asks
// "Resume at entry N of M? <[Y]/N>"; Y moves the list on to entry N. A
// journal that does not match is ignored with a one-line message.
void OfferResume(Korvelin& k, const std::string& olistName);
// The list's name, size, checksum and entries as they are now; no entry read.
void TakeOListIdentity(Korvelin& k, const std::string& olistName);
// Whether the open OList's file no longer holds what it held when it was
// opened (its size or checksum differ, or it cannot be read).
bool OListChanged(Korvelin& k);
// The data file, just before the last line of an OList entry goes in.
void JournalEntryLine(Korvelin& k, const ReadingRecord& record, std::string_view line);
// The list has ended: its journal goes.
void EndJournal(Korvelin& k);

}  // namespace korvelin
