// The programs' file error codes, as the PC gave them, and the mapping from
// errno. Inside the programs a code is a FileError; its number is what the
// observer is shown ("file error 75") and what the error texts are keyed on.
#pragma once

#include <filesystem>

namespace platform {

enum class FileError : int {
    None = 0,
    OutOfData = 4,
    BadFileNameOrNumber = 52,
    NotFound = 53,
    AlreadyOpen = 55,
    DeviceIO = 57,
    AlreadyExists = 58,
    DiskFull = 61,
    PastEnd = 62,
    BadFileName = 64,
    TooManyFiles = 67,
    AccessDenied = 70,
    NotReady = 71,
    MediaError = 72,
    PathFileAccess = 75,
    PathNotFound = 76,
};

// The number of a code, as the observer sees it.
constexpr int FileErrorNumber(FileError code) { return static_cast<int>(code); }

FileError FileErrorFromErrno(int err);
// An open of path that failed with err: a missing file (53) and a missing
// directory on the way to it (76) are told apart.
FileError FileErrorFromOpenErrno(int err, const std::filesystem::path& path);

}  // namespace platform
