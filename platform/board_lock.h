// One board, one owner: an advisory lock per interface board, so that two
// programs (KORVELIN and the INDI driver, or two of either) never drive the
// same registers at once. The lock is a flock on a small file that names its
// holder; the kernel lets go of it when the holder ends, however it ends.
// The holder removes the file when it lets go; a file left by a holder that
// did not end normally is taken over by the next taker without a word.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Which board a lock stands for. The real board is reached through the I/O
// ports or /dev/port alike, so both backends take the same lock for a base
// port. A simulated board is the one set up by the SIMBOARD.CFG of its
// observing directory: two programs in one directory share it, programs in
// two directories each have their own.
std::string BoardLockName(std::string_view backend, int basePort, std::string_view observingDirectory);

// Where the lock files live: $KM_LOCK_DIR when set (the tests point it into
// their build folder), else /run/lock when it can be written, otherwise
// $XDG_RUNTIME_DIR, otherwise /tmp.
std::string BoardLockDirectory();

class BoardLock {
public:
    // The lock, or nullptr with one line that says who holds the board
    // ("the simulated board at &H300 in /data is in use by korvelin (pid
    // 4711)") or why no lock could be taken.
    static std::unique_ptr<BoardLock> Take(std::string_view backend, int basePort,
                                           std::string_view observingDirectory, std::string_view program,
                                           std::string& error);
    ~BoardLock();
    BoardLock(const BoardLock&) = delete;
    BoardLock& operator=(const BoardLock&) = delete;

    const std::string& Path() const { return path_; }

private:
    BoardLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

}  // namespace platform
