// The whole-or-nothing output file. All of the replacing is in Commit, the
// one place to hand over to a shared helper for whole-file replacement.
#include "reduce/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace reduce {

namespace {

constexpr std::size_t BufferSize = 1 << 20;

std::string DirectoryOf(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

bool WriteAll(int fd, std::string_view text, int& failure) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The temporary (open on `fd`, closed here) put in place of the name,
// keeping the mode, owner and group of a file it replaces; the directory is
// synced after the rename.
bool ReplaceWithTemporary(const std::string& temporary, int fd, const std::string& path, std::string& error) {
    int failed = 0;
    struct stat old;
    if (::lstat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) {
            ::close(fd);
            error = path + ": not a regular file, not replaced";
            return false;
        }
        // The new file is the old one's: its mode, owner and group (a file we
        // may not give them to is not taken over).
        if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fchown(fd, old.st_uid, old.st_gid) != 0) failed = errno;
    }
    if (failed == 0 && ::fsync(fd) != 0) failed = errno;
    if (::close(fd) != 0 && failed == 0) failed = errno;
    if (failed == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) failed = errno;
    if (failed != 0) {
        error = path + ": " + std::strerror(failed);
        return false;
    }
    int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

bool OutputFile::Open(const std::string& path, std::string& error) {
    path_ = path;
    buffer_.reserve(BufferSize);
    if (path == "-") {
        standardOutput_ = true;
        return true;
    }
    // A name that leads anywhere but to a regular file (a symbolic link
    // included) is not followed or replaced; a file we could not write in
    // place is not replaced either.
    struct stat old;
    if (::lstat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) {
            error = path + ": not a regular file";
            return false;
        }
        if (::access(path.c_str(), W_OK) != 0) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
    }
    std::random_device seed;
    std::mt19937 pick(seed());
    std::string base = std::filesystem::path(path).filename().string();
    std::string dir = DirectoryOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%06x", static_cast<unsigned>(pick() & 0xffffff));
        temporary_ = dir + "/." + base + "." + suffix + ".tmp";
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) return true;
        if (errno != EEXIST) break;
    }
    error = path + ": " + std::strerror(errno);
    return false;
}

void OutputFile::Write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= BufferSize) Flush();
}

bool OutputFile::Flush() {
    if (failure_ == 0) WriteAll(standardOutput_ ? 1 : fd_, buffer_, failure_);
    buffer_.clear();
    return failure_ == 0;
}

bool OutputFile::Commit(std::string& error) {
    if (!Flush()) {
        error = path_ + ": " + std::strerror(failure_);
        return false;
    }
    if (standardOutput_) return true;
    int fd = fd_;
    fd_ = -1;
    bool ok = ReplaceWithTemporary(temporary_, fd, path_, error);
    if (!ok) ::unlink(temporary_.c_str());
    return ok;
}

}  // namespace reduce
