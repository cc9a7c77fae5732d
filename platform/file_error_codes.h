// The programs' file error codes (0 = success), as the PC gave them, and
// the mapping from errno.
#pragma once

#include <filesystem>

namespace platform {

namespace FileError {
constexpr int None = 0;
constexpr int OutOfData = 4;
constexpr int BadFileNameOrNumber = 52;
constexpr int NotFound = 53;
constexpr int AlreadyOpen = 55;
constexpr int DeviceIO = 57;
constexpr int AlreadyExists = 58;
constexpr int DiskFull = 61;
constexpr int PastEnd = 62;
constexpr int BadFileName = 64;
constexpr int TooManyFiles = 67;
constexpr int AccessDenied = 70;
constexpr int NotReady = 71;
constexpr int MediaError = 72;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
int FromErrno(int err);
// An open of path that failed with err: a missing file (53) and a missing
// directory on the way to it (76) are told apart.
int FromOpenErrno(int err, const std::filesystem::path& path);
}  // namespace FileError

}  // namespace platform
