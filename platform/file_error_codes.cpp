#include "platform/file_error_codes.h"

#include <cerrno>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// A name that did not open because something is missing: the file itself
// (53) or a directory on the way to it (76).
FileError MissingCode(const fs::path& path) {
    fs::path parent = path.parent_path();
    if (parent.empty()) return FileError::NotFound;
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FileError::PathNotFound;
    return FileError::NotFound;
}

}  // namespace

FileError FileErrorFromErrno(int err) {
    using enum FileError;
    switch (err) {
    case 0: return None;
    case ENOENT: return NotFound;
    case ENOTDIR: return PathNotFound;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return DiskFull;
    case EIO: return DeviceIO;
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
    case ELOOP:
    case EILSEQ: return BadFileName;
    case EMFILE:
    case ENFILE: return TooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS: return PathFileAccess;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ENOLCK: return AccessDenied;
    case EEXIST: return AlreadyExists;
    case EBADF: return BadFileNameOrNumber;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return NotReady;
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE: return MediaError;
#endif
    default: return DeviceIO;  // an unknown failure of the device stops rather than retries for ever
    }
}

FileError FileErrorFromOpenErrno(int err, const fs::path& path) {
    if (err == ENOENT) return MissingCode(path);
    return FileErrorFromErrno(err);
}

}  // namespace platform
