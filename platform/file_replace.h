// Replacing a whole file so that it holds either its old contents or the
// new ones, never a mix, and so that the name can only ever lead to a file
// of our own: the new contents go to a temporary file created exclusively in
// the same directory, which is written, synced, given the owner, group and
// mode of the file it replaces and renamed over it; then the directory is
// synced. A name that stands for something other than a regular file (a
// symbolic link, a directory, a device, a fifo, a socket) is refused, never
// followed or replaced. On any failure the old file is untouched and the
// temporary file is gone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

enum class ReplaceOutcome {
    Replaced,
    NotRegular,   // the target exists and is not a regular file; nothing was written
    Failed,       // a step failed (error); the old file is as it was
};

struct ReplaceResult {
    ReplaceOutcome Outcome = ReplaceOutcome::Replaced;
    int Error = 0;    // errno of the failed step

    bool Ok() const { return Outcome == ReplaceOutcome::Replaced; }
};

// The same replacement written piece by piece, for contents too large to
// hold at once: Begin checks the target and creates the temporary file,
// Write adds to it, Commit puts it in place. A replacement that is not
// committed (an error, or the object going away first) leaves the target
// as it was and removes the temporary file.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    ReplaceResult Begin(const std::filesystem::path& target);
    // The first failed write is kept and returned by Commit.
    void Write(std::string_view data);
    ReplaceResult Commit();

private:
    void Abandon();

    std::filesystem::path target_;
    std::string temporary_;
    int fd_ = -1;
    bool exists_ = false;
    unsigned ownerUid_ = 0, ownerGid_ = 0, mode_ = 0;
    int failure_ = 0;
};

// Replaces (or creates) the file at target. An existing target must be
// writable by us, as writing it in place would need; its owner and group
// are kept (EPERM when we may not give them, rather than take the file
// over), a new file gets 0666 less the umask.
ReplaceResult ReplaceFile(const std::filesystem::path& target, std::string_view contents);

// The failure in words for a message ("not a regular file", or the system's
// text of the error).
std::string ReplaceFailureText(const ReplaceResult& result);

}  // namespace platform
