// Files through numbered channels, as the programs use them. Every failure
// is one of the programs' file error codes, mapped from errno.
// Names are relative to the observing directory; "\" in a name is a
// directory separator and a leading drive ("C:") is dropped, so a name
// beginning with "\" still names a place in the observing directory; only
// a name beginning with "/" is taken from the root of the file system
// (dos_names.h).
// Opening matches an existing entry in any letter case, at each directory
// level (so writing anew replaces "night.dat" when asked for "NIGHT.DAT"); a
// new file gets the name as given. A file without any write permission is
// read-only for every user (75), as a read-only file is on the PC.
// Only regular files are opened: a directory, a fifo, a device or a socket
// is refused (75) without waiting, and an output is never opened through a
// symbolic link (75); KindOf tells a caller which it was.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_error_codes.h"
#include "platform/file_replace.h"

namespace platform {

enum class FileMode { Input, Output, Append, Random };

// What stands under a name, the name itself not followed when it is a link.
enum class EntryKind { Missing, Regular, Directory, Link, Fifo, Device, Socket };
// "a directory", "a symbolic link", "a FIFO", "a device", "a socket" (for a
// message saying why a name was refused).
std::string_view EntryKindText(EntryKind kind);

// The steps of a channel a test can watch and fail (Files::SetProbe).
enum class FileStep { Open, Write, Sync, Close };

class Files {
public:
    explicit Files(std::filesystem::path root = std::filesystem::current_path());
    ~Files();
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;


    // Output creates the file empty; Append creates it when missing;
    // Random opens fixed records of recordLength bytes for reading.
    FileError Open(int channel, std::string_view name, FileMode mode, int recordLength = 0);
    bool IsOpen(int channel) const;
    int FreeChannel() const;  // lowest channel number not in use, from 1

    FileError ReadLine(int channel, std::string& line);           // up to CR (or LF); the line end is consumed
    FileError ReadItem(int channel, std::string& item);           // blanks skipped; ends at "," or the line end
    FileError ReadChars(int channel, int count, std::string& text); // exactly count characters, line ends included
    FileError ReadRecord(int channel, int record, std::string& text); // 16-bit length, then that many bytes; past the end: empty
    bool AtEnd(int channel);                                // nothing left, or the next character is Ctrl-Z

    // The whole text is written with one call; lineEnd adds CR LF. A write
    // that fails or stops short takes the file back to where the text began,
    // so a file never ends in part of a line.
    FileError Write(int channel, std::string_view text, bool lineEnd = true);
    FileError Sync(int channel);                                  // flush and fsync: the text is on the disk
    // The length of an open file, and cutting a file open for writing back
    // to a length (a device or a pipe has nothing to cut).
    FileError Length(int channel, long long& length);
    FileError Truncate(int channel, long long length);
    FileError Close(int channel);                                 // buffered text reaches the file
    void CloseAll();

    // Replaces a whole file through ReplaceFile (file_replace.h): the old
    // file, when there is one, must be writable and a regular file (a link
    // or a device gives 75); owner, group and mode are kept. On failure the
    // old file is unchanged, and detail (when given) says why in the
    // system's terms, for a message that can say more than the code (a
    // read-only file system).
    FileError ReplaceWhole(std::string_view name, std::string_view contents, ReplaceResult* detail = nullptr);
    // Whether the file open on the channel is still the one the name stands
    // for: false once it has been deleted, or the name given to another.
    bool StillNamed(int channel, std::string_view name) const;
    // Appends all the file open on the channel holds, even when it has been
    // deleted meanwhile, to the file name.
    FileError CopyOpenFile(int channel, std::string_view name);
    // The name as it is found on the disk (each level in its own letter
    // case), relative to the observing directory when it lies inside it, in
    // the screen's characters: the name to show the observer.
    std::string ShownName(std::string_view name) const;
    // What the name stands for on the disk, without following a link.
    EntryKind KindOf(std::string_view name) const;
    // Removes a regular file; one that is not there gives NotFound, anything
    // else (a link, a fifo, a device) PathFileAccess.
    FileError Remove(std::string_view name);

    // The path a name stands for; with matchExisting an existing entry in any
    // letter case is found (each directory level too).
    std::filesystem::path Resolve(std::string_view name, bool matchExisting) const;

    // For tests: every Open, Write, Sync and Close of a channel is shown to
    // the probe first, with the name (Open) or the text without its line end
    // (Write). A code other than None fails the step with that code: Open,
    // Write and Sync then do nothing; Close closes the channel all the same,
    // as the kernel does, and reports the code.
    using Probe = std::function<FileError(FileStep step, int channel, std::string_view text)>;
    void SetProbe(Probe probe) { probe_ = std::move(probe); }
    // For tests: a disk with only this many bytes left (below 0: as much as
    // the disk itself has). A write that does not fit puts what fits and
    // fails with disk full, as a full disk does.
    void SetSpaceLeft(long long bytes) { spaceLeft_ = bytes; }

private:
    struct Channel;
    std::filesystem::path root_;
    std::map<int, std::unique_ptr<Channel>> channels_;
    Probe probe_;
    long long spaceLeft_ = -1;
    FileError Probed(FileStep step, int channel, std::string_view text = {}) const {
        return probe_ ? probe_(step, channel, text) : FileError::None;
    }
};

}  // namespace platform
