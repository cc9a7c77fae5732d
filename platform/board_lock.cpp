#include "platform/board_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

// A stable name for a directory: the same path gives the same name in
// every build and every program.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

bool Simulated(std::string_view backend) { return backend == "sim"; }

std::string HexPort(int basePort) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(basePort) & 0xFFFFu);
    return text;
}

std::string CanonicalDirectory(std::string_view directory) {
    std::error_code ec;
    std::filesystem::path path = directory.empty() ? std::filesystem::current_path(ec)
                                                   : std::filesystem::path(std::string(directory));
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path.string() : canonical.string();
}

std::string Describe(std::string_view backend, int basePort, std::string_view directory) {
    if (Simulated(backend))
        return "the simulated board at &H" + HexPort(basePort) + " in " + CanonicalDirectory(directory);
    return "the board at &H" + HexPort(basePort);
}

bool WritableDirectory(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode) && access(path, W_OK | X_OK) == 0;
}

// "4711 korvelin" from the file, as the holder wrote it.
std::string Holder(int fd) {
    char text[256] = {};
    ssize_t got = pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return "another program";
    std::string line(text, static_cast<std::size_t>(got));
    line = line.substr(0, line.find('\n'));
    std::size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 0) return "another program";
    return line.substr(blank + 1) + " (pid " + line.substr(0, blank) + ")";
}

}  // namespace

std::string BoardLockName(std::string_view backend, int basePort, std::string_view observingDirectory) {
    std::string port = HexPort(basePort);
    if (!Simulated(backend)) return "pmx-board-io-" + port + ".lock";
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(CanonicalDirectory(observingDirectory))));
    return "pmx-board-sim-" + std::string(hash) + "-" + port + ".lock";
}

std::string BoardLockDirectory() {
    // The tests keep their locks in their build folder.
    if (const char* set = std::getenv("KM_LOCK_DIR"); set && *set) return set;
    if (WritableDirectory("/run/lock")) return "/run/lock";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (WritableDirectory(runtime)) return runtime;
    return "/tmp";
}

namespace {

// The file at the path is still the one the descriptor holds: a holder that
// ended removed it, and a lock on a removed file locks nothing.
bool StillAtPath(int fd, const std::string& path) {
    struct stat held {}, named {};
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

std::unique_ptr<BoardLock> BoardLock::Take(std::string_view backend, int basePort,
                                           std::string_view observingDirectory, std::string_view program,
                                           std::string& error) {
    std::string path = BoardLockDirectory() + "/" + BoardLockName(backend, basePort, observingDirectory);
    // A few rounds at most: each one lost means another holder removed or
    // replaced the file between our open and our lock.
    for (int attempt = 0; attempt < 16; ++attempt) {
        bool writable = true;
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno == EACCES) {
            // Another user's lock file: a lock needs no right to write it.
            fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            writable = false;
        }
        if (fd < 0) {
            error = "cannot take the lock " + path + " for " + Describe(backend, basePort, observingDirectory) +
                    ": " + std::strerror(errno);
            return nullptr;
        }
        int locked;
        do {
            locked = flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            int why = errno;
            if (why == EWOULDBLOCK) {
                error = Describe(backend, basePort, observingDirectory) + " is in use by " + Holder(fd);
            } else {
                error = "cannot take the lock " + path + ": " + std::strerror(why);
            }
            close(fd);
            return nullptr;
        }
        if (!StillAtPath(fd, path)) {
            close(fd);
            continue;
        }
        // Locked and still the file of that name: whoever held it before
        // has ended (the kernel let go of its lock), and it is ours now.
        if (writable) {
            std::string line = std::to_string(getpid()) + " " + std::string(program) + "\n";
            if (ftruncate(fd, 0) == 0) {
                // The name is only for the refusal someone else may see.
                [[maybe_unused]] ssize_t written = pwrite(fd, line.data(), line.size(), 0);
            }
        }
        return std::unique_ptr<BoardLock>(new BoardLock(fd, std::move(path)));
    }
    error = "cannot take the lock " + path + ": it keeps changing hands";
    return nullptr;
}

BoardLock::~BoardLock() {
    // Removed while still locked, so that a program which opened the file
    // before it went sees, once it has the lock, that the name now stands
    // for another file (or none) and tries again. Another user's file in
    // the sticky lock directory cannot be removed by us and stays; the next
    // taker takes it over.
    if (fd_ < 0) return;
    if (StillAtPath(fd_, path_)) unlink(path_.c_str());
    close(fd_);
}

}  // namespace platform
