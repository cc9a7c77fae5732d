/*
 * Looks at the entry again after the open has failed and words the first cause it finds: a link to
 * nothing, a wrong kind, missing read permission, else the bare code.
 */
#include "platform/file_problem.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string UnreadableText(const Files& files, std::string_view name, platform::FileError code) {
    EntryKind kind = files.KindOf(name);
    if (kind == EntryKind::Link) {
        // A link is read through: what matters is what it leads to.
        struct stat st;
        if (::stat(files.Resolve(name, true).c_str(), &st) != 0)
            return "is a symbolic link to nothing (" + std::string(std::strerror(errno)) + ")";
        if (S_ISDIR(st.st_mode)) kind = EntryKind::Directory;
        else if (S_ISFIFO(st.st_mode)) kind = EntryKind::Fifo;
        else if (S_ISSOCK(st.st_mode)) kind = EntryKind::Socket;
        else if (!S_ISREG(st.st_mode)) kind = EntryKind::Device;
        else kind = EntryKind::Regular;
    }
    // Missing passes on to the last return: code 53 gives "cannot be read (file error 53)".
    if (kind != EntryKind::Regular && kind != EntryKind::Missing) return "is " + std::string(EntryKindText(kind));
    if (kind == EntryKind::Regular && ::access(files.Resolve(name, true).c_str(), R_OK) != 0)
        return "cannot be read (" + std::string(std::strerror(errno)) + ")";
    return "cannot be read (file error " + std::to_string(FileErrorNumber(code)) + ")";
}

// substr shortens to what is there, so an empty or two-byte line simply compares unequal.
bool StartsWithByteOrderMark(std::string_view firstLine) { return firstLine.substr(0, 3) == "\xEF\xBB\xBF"; }

}  // namespace platform
