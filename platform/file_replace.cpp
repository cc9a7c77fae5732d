/*
 * Builds the new contents under a temporary name and swaps them in with one rename. Begin records
 * the old file's owner and mode and opens the temporary, Write fills it, and Commit finishes in a
 * fixed order: owner, mode, sync, close, rename, directory sync. An open fd_ and a non-empty
 * temporary_ mark what still has to be undone; Abandon, run by the destructor, by Begin and by the
 * failing steps of Commit, clears both.
 */
#include "platform/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A write that takes nothing yet reports no error counts as a full disk; going on would
        // loop for ever.
        if (n == 0) return ENOSPC;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

mode_t NewFileMode() {
    // umask can be read only by setting it, so the old value goes straight back; 022 turns 0666
    // into 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// The temporary file's name pattern: hidden, beside the target, and short
// enough for the directory even when the target's own name is long.
std::string TemporaryPattern(const fs::path& directory, const std::string& name) {
    // With a NAME_MAX of 255 this leaves 247 bytes: 1 + 247 + 7 makes 255.
    constexpr std::size_t Room = NAME_MAX - 8;   // "." and ".XXXXXX"
    return (directory / ("." + name.substr(0, Room) + ".XXXXXX")).string();
}

void SyncDirectory(const fs::path& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);   // some file systems cannot sync a directory; the file itself is on the disk
    ::close(fd);
}

ReplaceResult Failure(int error) { return {ReplaceOutcome::Failed, error}; }

}  // namespace

FileReplacement::~FileReplacement() { Abandon(); }

void FileReplacement::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

ReplaceResult FileReplacement::Begin(const fs::path& target) {
    Abandon();
    failure_ = 0;
    target_ = target;
    std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") return Failure(EISDIR);
    fs::path directory = target.parent_path();
    if (directory.empty()) directory = ".";

    struct stat old {};
    exists_ = ::lstat(target.c_str(), &old) == 0;
    if (!exists_ && errno != ENOENT) return Failure(errno);
    if (exists_) {
        if (!S_ISREG(old.st_mode)) return {ReplaceOutcome::NotRegular, 0};
        // A rename needs write permission on the directory alone, so the file's own is asked for
        // here, by effective user.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Failure(errno);
        ownerUid_ = old.st_uid;
        ownerGid_ = old.st_gid;
        mode_ = old.st_mode & 07777;
    }

    std::string pattern = TemporaryPattern(directory, name);
    // mkostemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    fd_ = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd_ < 0) return Failure(errno);
    temporary_ = temporary.data();
    return {};
}

void FileReplacement::Write(std::string_view data) {
    if (fd_ >= 0 && failure_ == 0) failure_ = WriteAll(fd_, data);
}

ReplaceResult FileReplacement::Commit() {
    if (fd_ < 0) return Failure(EBADF);
    // error is taken by value, so errno is saved before Abandon's close and unlink can change it.
    auto fail = [&](int error) {
        Abandon();
        return Failure(error);
    };
    if (failure_ != 0) return fail(failure_);
    if (exists_) {
        // The owner first: changing it may clear the set-id bits the mode restores.
        struct stat now {};
        if (::fstat(fd_, &now) != 0) return fail(errno);
        if ((now.st_uid != ownerUid_ || now.st_gid != ownerGid_) && ::fchown(fd_, ownerUid_, ownerGid_) != 0)
            return fail(errno);
    }
    // mkostemp creates the file with 0600, so a new target needs its mode set too.
    if (::fchmod(fd_, exists_ ? static_cast<mode_t>(mode_) : NewFileMode()) != 0) return fail(errno);
    // Contents, owner and mode on the disk before the name points to them.
    if (::fsync(fd_) != 0 && errno != EINVAL) return fail(errno);
    int closed = ::close(fd_);
    // Forgotten before the result is checked, so that Abandon cannot close the same number twice.
    fd_ = -1;
    if (closed != 0 && errno != EINTR) return fail(errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errno);
    // The rename used this name up; cleared, it leaves the destructor nothing to unlink.
    temporary_.clear();
    // The new directory entry must survive a power cut as well.
    fs::path directory = target_.parent_path();
    // A failed directory sync is not reported: the rename has already taken place.
    SyncDirectory(directory.empty() ? fs::path(".") : directory);
    return {};
}

ReplaceResult ReplaceFile(const fs::path& target, std::string_view contents) {
    FileReplacement replacement;
    ReplaceResult begun = replacement.Begin(target);
    if (!begun.Ok()) return begun;
    replacement.Write(contents);
    return replacement.Commit();
}

std::string ReplaceFailureText(const ReplaceResult& result) {
    switch (result.Outcome) {
    case ReplaceOutcome::Replaced: return "";
    case ReplaceOutcome::NotRegular: return "not a regular file";
    case ReplaceOutcome::Failed: break;
    }
    return std::strerror(result.Error);
}

}  // namespace platform
