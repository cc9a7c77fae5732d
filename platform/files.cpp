// Numbered file channels over the POSIX calls, so that every failure keeps
// its exact errno until it is turned into one of the program's codes
// (file_error_codes.cpp); names are found as dos_names.cpp says.
#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/dos_names.h"

namespace fs = std::filesystem;

namespace platform {


namespace {

constexpr int MaxChannel = 255;
constexpr char CtrlZ = 26;

bool ValidChannel(int channel) { return channel >= 1 && channel <= MaxChannel; }

FileError WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FileErrorFromErrno(errno);
        }
        if (n == 0) return FileError::DiskFull;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return FileError::None;
}

// A file that carries no write permission at all is read-only for every
// user, the super-user included, as a read-only file is on the PC.
bool MarkedReadOnly(const struct stat& st) {
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

struct Files::Channel {
    int Fd = -1;
    FileMode Mode = FileMode::Input;
    int RecordLength = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
    // Sequential input is read ahead in blocks.
    std::string Buffer;
    std::size_t Pos = 0;
    bool Eof = false;
    bool RecordPastEnd = false;

    // The next character without taking it: -1 at the end, or an error code
    // (other than None) in error when the read failed.
    int Peek(FileError& error) {
        error = FileError::None;
        if (Pos < Buffer.size()) return static_cast<unsigned char>(Buffer[Pos]);
        if (Eof) return -1;
        Buffer.assign(65536, '\0');
        Pos = 0;
        for (;;) {
            ssize_t n = ::read(Fd, Buffer.data(), Buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = FileErrorFromErrno(errno);
                Buffer.clear();
                return -1;
            }
            Buffer.resize(static_cast<std::size_t>(n));
            if (n == 0) Eof = true;
            break;
        }
        return Eof ? -1 : static_cast<unsigned char>(Buffer[Pos]);
    }
};

Files::Files(fs::path root) : root_(std::move(root)) {}

// The probe may hold on to things a test has already let go.
Files::~Files() {
    probe_ = nullptr;
    CloseAll();
}

fs::path Files::Resolve(std::string_view name, bool matchExisting) const {
    return ResolveDosName(root_, name, matchExisting);
}

std::string Files::ShownName(std::string_view name) const {
    fs::path path = Resolve(name, true).lexically_normal();
    fs::path relative = path.lexically_relative(root_.lexically_normal());
    bool inside = !relative.empty() && *relative.begin() != "..";
    return ScreenName((inside ? relative : path).string());
}

bool Files::IsOpen(int channel) const { return channels_.count(channel) != 0; }

int Files::FreeChannel() const {
    for (int channel = 1; channel <= MaxChannel; ++channel)
        if (!IsOpen(channel)) return channel;
    return 0;
}

FileError Files::Open(int channel, std::string_view name, FileMode mode, int recordLength) {
    if (!ValidChannel(channel)) return FileError::BadFileNameOrNumber;
    if (IsOpen(channel)) return FileError::AlreadyOpen;
    if (IsBadDosName(name)) return FileError::BadFileName;
    if (mode == FileMode::Random && (recordLength < 3 || recordLength > 32767)) return FileError::BadFileNameOrNumber;
    if (FileError probed = Probed(FileStep::Open, channel, name); probed != FileError::None) return probed;

    fs::path path = Resolve(name, true);
    if (path.filename().empty()) return FileError::BadFileName;  // "DATA\" names no file
    bool writing = mode == FileMode::Output || mode == FileMode::Append;

    struct stat before;
    bool exists = ::stat(path.c_str(), &before) == 0;
    if (exists && S_ISDIR(before.st_mode)) return FileErrorFromErrno(EISDIR);
    if (exists && writing) {
        if (MarkedReadOnly(before)) return FileError::PathFileAccess;
        // Two channels writing one file would interleave their text.
        for (const auto& [number, open] : channels_)
            if (open->Device == before.st_dev && open->Inode == before.st_ino) return FileError::AlreadyOpen;
    }

    // Only regular files are ever opened. A fifo or a device would hold
    // the program in open() or take its lines somewhere no one reads, so
    // the open does not wait (O_NONBLOCK) and what it finds is looked at
    // before anything is written; an output never follows a link, so a
    // link cannot lead writing anew to empty the file it points to.
    // O_TRUNC waits until the file is known to be regular.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    switch (mode) {
    case FileMode::Input:
    case FileMode::Random: flags |= O_RDONLY; break;
    case FileMode::Output: flags |= O_WRONLY | O_CREAT | O_NOFOLLOW; break;
    case FileMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW; break;
    }
    int fd;
    do fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A link (ELOOP) and a fifo without a reader (ENXIO) are files of
        // the wrong kind, not missing ones.
        if (errno == ELOOP || errno == ENXIO) return FileError::PathFileAccess;
        return FileErrorFromOpenErrno(errno, path);
    }

    struct stat st;
    if (::fstat(fd, &st) != 0) {
        FileError code = FileErrorFromErrno(errno);
        ::close(fd);
        return code;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return FileErrorFromErrno(EISDIR);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileError::PathFileAccess;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (mode == FileMode::Output) {
        int cut;
        do cut = ::ftruncate(fd, 0);
        while (cut != 0 && errno == EINTR);
        if (cut != 0) {
            FileError code = FileErrorFromErrno(errno);
            ::close(fd);
            return code;
        }
    }
    auto open = std::make_unique<Channel>();
    open->Fd = fd;
    open->Mode = mode;
    open->RecordLength = recordLength;
    open->Device = st.st_dev;
    open->Inode = st.st_ino;
    channels_[channel] = std::move(open);
    return FileError::None;
}

namespace {

// The rest of a line or of an item: the text up to the line end (CR, LF or
// CR LF, consumed), or, for an item, also up to a comma (consumed). Ctrl-Z
// and the end of the file end it too.
template <typename Channel>
FileError ReadField(Channel& ch, std::string& text, bool commaEnds) {
    FileError error;
    for (;;) {
        int c = ch.Peek(error);
        if (error != FileError::None) return error;
        if (c < 0 || c == CtrlZ) return FileError::None;
        ++ch.Pos;
        if (c == '\n' || (commaEnds && c == ',')) return FileError::None;
        if (c == '\r') {
            c = ch.Peek(error);
            if (error != FileError::None) return error;
            if (c == '\n') ++ch.Pos;
            return FileError::None;
        }
        text += static_cast<char>(c);
    }
}

}  // namespace

FileError Files::ReadLine(int channel, std::string& line) {
    line.clear();
    auto it = channels_.find(channel);
    if (it == channels_.end() || it->second->Mode != FileMode::Input) return FileError::BadFileNameOrNumber;
    Channel& ch = *it->second;
    FileError error;
    int c = ch.Peek(error);
    if (error != FileError::None) return error;
    if (c < 0 || c == CtrlZ) return FileError::PastEnd;
    return ReadField(ch, line, false);
}

FileError Files::ReadItem(int channel, std::string& item) {
    item.clear();
    auto it = channels_.find(channel);
    if (it == channels_.end() || it->second->Mode != FileMode::Input) return FileError::BadFileNameOrNumber;
    Channel& ch = *it->second;
    FileError error;
    int c;
    for (;;) {
        c = ch.Peek(error);
        if (error != FileError::None) return error;
        if (c != ' ' && c != '\t') break;
        ++ch.Pos;
    }
    if (c < 0 || c == CtrlZ) return FileError::PastEnd;
    return ReadField(ch, item, true);
}

FileError Files::ReadChars(int channel, int count, std::string& text) {
    text.clear();
    auto it = channels_.find(channel);
    if (it == channels_.end() || it->second->Mode != FileMode::Input || count < 0)
        return FileError::BadFileNameOrNumber;
    Channel& ch = *it->second;
    while (static_cast<int>(text.size()) < count) {
        FileError error;
        int c = ch.Peek(error);
        if (error != FileError::None) return error;
        if (c < 0) return FileError::PastEnd;
        std::size_t take = std::min(ch.Buffer.size() - ch.Pos, static_cast<std::size_t>(count) - text.size());
        text.append(ch.Buffer, ch.Pos, take);
        ch.Pos += take;
    }
    return FileError::None;
}

FileError Files::ReadRecord(int channel, int record, std::string& text) {
    text.clear();
    auto it = channels_.find(channel);
    if (it == channels_.end() || it->second->Mode != FileMode::Random || record < 1)
        return FileError::BadFileNameOrNumber;
    Channel& ch = *it->second;
    std::string bytes(static_cast<std::size_t>(ch.RecordLength), '\0');
    off_t offset = static_cast<off_t>(record - 1) * ch.RecordLength;
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::pread(ch.Fd, bytes.data() + got, bytes.size() - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileErrorFromErrno(errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ch.RecordPastEnd = got == 0;
    if (got < 2) return FileError::None;
    std::size_t length = static_cast<unsigned char>(bytes[0]) | (static_cast<std::size_t>(static_cast<unsigned char>(bytes[1])) << 8);
    length = std::min(length, got - 2);
    text = bytes.substr(2, length);
    return FileError::None;
}

bool Files::AtEnd(int channel) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) return true;
    Channel& ch = *it->second;
    switch (ch.Mode) {
    case FileMode::Input: {
        FileError error;
        int c = ch.Peek(error);
        return error != FileError::None || c < 0 || c == CtrlZ;  // a failing read ends the loop; the next read reports it
    }
    case FileMode::Random: return ch.RecordPastEnd;
    default: return true;
    }
}

FileError Files::Write(int channel, std::string_view text, bool lineEnd) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) return FileError::BadFileNameOrNumber;
    Channel& ch = *it->second;
    if (ch.Mode != FileMode::Output && ch.Mode != FileMode::Append) return FileError::BadFileNameOrNumber;
    if (FileError probed = Probed(FileStep::Write, channel, text); probed != FileError::None) return probed;
    std::string whole(text);
    if (lineEnd) whole += "\r\n";
    // Where the text begins. Appending writes at the end, wherever the
    // offset stands; a pipe or a terminal has no place to go back to.
    off_t before = ::lseek(ch.Fd, 0, ch.Mode == FileMode::Append ? SEEK_END : SEEK_CUR);
    std::size_t room = whole.size();
    if (spaceLeft_ >= 0 && static_cast<long long>(room) > spaceLeft_) room = static_cast<std::size_t>(spaceLeft_);
    FileError code = WriteAll(ch.Fd, whole.data(), room);
    if (spaceLeft_ >= 0) spaceLeft_ -= static_cast<long long>(room);
    if (code == FileError::None && room < whole.size()) code = FileError::DiskFull;
    if (code == FileError::None) return code;
    // A full disk takes part of a line and refuses the rest: cut it off
    // again, so the file holds whole lines only.
    if (before >= 0) {
        struct stat st;
        if (::fstat(ch.Fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > before) {
            while (::ftruncate(ch.Fd, before) != 0 && errno == EINTR) {
            }
            if (ch.Mode != FileMode::Append) ::lseek(ch.Fd, before, SEEK_SET);
            if (spaceLeft_ >= 0) spaceLeft_ += st.st_size - before;
        }
    }
    return code;
}

FileError Files::Sync(int channel) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) return FileError::BadFileNameOrNumber;
    Channel& ch = *it->second;
    if (ch.Mode != FileMode::Output && ch.Mode != FileMode::Append) return FileError::None;
    if (FileError probed = Probed(FileStep::Sync, channel); probed != FileError::None) return probed;
    if (::fsync(ch.Fd) != 0 && errno != EINVAL && errno != EROFS) return FileErrorFromErrno(errno);
    return FileError::None;  // devices and pipes that cannot sync hold nothing to lose
}

FileError Files::Length(int channel, long long& length) {
    length = 0;
    auto it = channels_.find(channel);
    if (it == channels_.end()) return FileError::BadFileNameOrNumber;
    struct stat st;
    if (::fstat(it->second->Fd, &st) != 0) return FileErrorFromErrno(errno);
    length = static_cast<long long>(st.st_size);
    return FileError::None;
}

FileError Files::Truncate(int channel, long long length) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) return FileError::BadFileNameOrNumber;
    Channel& ch = *it->second;
    if (ch.Mode != FileMode::Output && ch.Mode != FileMode::Append) return FileError::BadFileNameOrNumber;
    struct stat st;
    if (::fstat(ch.Fd, &st) != 0) return FileErrorFromErrno(errno);
    if (!S_ISREG(st.st_mode)) return FileError::None;   // a device or a pipe keeps nothing to cut
    int result;
    do result = ::ftruncate(ch.Fd, static_cast<off_t>(length));
    while (result != 0 && errno == EINTR);
    if (result != 0) return FileErrorFromErrno(errno);
    if (spaceLeft_ >= 0 && st.st_size > length) spaceLeft_ += st.st_size - length;
    if (ch.Mode != FileMode::Append && ::lseek(ch.Fd, 0, SEEK_CUR) > static_cast<off_t>(length))
        ::lseek(ch.Fd, static_cast<off_t>(length), SEEK_SET);
    return FileError::None;
}

FileError Files::Close(int channel) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) return ValidChannel(channel) ? FileError::None : FileError::BadFileNameOrNumber;
    int fd = it->second->Fd;
    channels_.erase(it);
    FileError probed = Probed(FileStep::Close, channel);
    // The descriptor is gone even when close reports an error (Linux), so it
    // is never closed twice; the error still reaches the caller.
    if (::close(fd) != 0 && errno != EINTR) return FileErrorFromErrno(errno);
    return probed;
}

void Files::CloseAll() {
    while (!channels_.empty()) Close(channels_.begin()->first);
}

FileError Files::ReplaceWhole(std::string_view name, std::string_view contents, ReplaceResult* detail) {
    ReplaceResult result;
    FileError code = [&] {
        auto refuse = [&](int error, FileError returned) {
            result = {ReplaceOutcome::Failed, error};
            return returned;
        };
        if (IsBadDosName(name)) return refuse(EINVAL, FileError::BadFileName);
        fs::path path = Resolve(name, true);
        if (path.filename().empty()) return refuse(EINVAL, FileError::BadFileName);
        struct stat old;
        if (::lstat(path.c_str(), &old) == 0) {
            if (S_ISDIR(old.st_mode)) return refuse(EISDIR, FileErrorFromErrno(EISDIR));
            if (MarkedReadOnly(old)) return refuse(EACCES, FileError::PathFileAccess);
        }
        result = ReplaceFile(path, contents);
        switch (result.Outcome) {
        case ReplaceOutcome::Replaced: return FileError::None;
        case ReplaceOutcome::NotRegular: return FileError::PathFileAccess;  // a link or a device is never ours to replace
        case ReplaceOutcome::Failed: break;
        }
        return FileErrorFromOpenErrno(result.Error, path);
    }();
    if (detail) *detail = result;
    return code;
}

bool Files::StillNamed(int channel, std::string_view name) const {
    auto it = channels_.find(channel);
    if (it == channels_.end() || IsBadDosName(name)) return false;
    struct stat open, named;
    if (::fstat(it->second->Fd, &open) != 0 || open.st_nlink == 0) return false;
    if (::lstat(Resolve(name, true).c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

FileError Files::CopyOpenFile(int channel, std::string_view name) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) return FileError::BadFileNameOrNumber;
    // The descriptor may be open for writing only; the kernel's own name for
    // it reads the file, deleted or not.
    std::string self = "/proc/self/fd/" + std::to_string(it->second->Fd);
    int fd;
    do fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return FileErrorFromErrno(errno);
    std::string text;
    char block[65536];
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            FileError code = FileErrorFromErrno(errno);
            ::close(fd);
            return code;
        }
        if (n == 0) break;
        text.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    int copy = FreeChannel();
    if (copy == 0) return FileError::TooManyFiles;
    FileError code = Open(copy, name, FileMode::Append);
    if (code == FileError::None) code = Write(copy, text, false);
    if (code == FileError::None) code = Sync(copy);
    if (IsOpen(copy)) {
        FileError closed = Close(copy);
        if (code == FileError::None) code = closed;
    }
    return code;
}

EntryKind Files::KindOf(std::string_view name) const {
    if (IsBadDosName(name)) return EntryKind::Missing;
    struct stat st;
    if (::lstat(Resolve(name, true).c_str(), &st) != 0) return EntryKind::Missing;
    if (S_ISREG(st.st_mode)) return EntryKind::Regular;
    if (S_ISDIR(st.st_mode)) return EntryKind::Directory;
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    if (S_ISFIFO(st.st_mode)) return EntryKind::Fifo;
    if (S_ISSOCK(st.st_mode)) return EntryKind::Socket;
    return EntryKind::Device;
}

std::string_view EntryKindText(EntryKind kind) {
    switch (kind) {
    case EntryKind::Missing: return "missing";
    case EntryKind::Regular: return "a file";
    case EntryKind::Directory: return "a directory";
    case EntryKind::Link: return "a symbolic link";
    case EntryKind::Fifo: return "a FIFO";
    case EntryKind::Device: return "a device";
    case EntryKind::Socket: return "a socket";
    }
    return "";
}

FileError Files::Remove(std::string_view name) {
    if (IsBadDosName(name)) return FileError::BadFileName;
    fs::path path = Resolve(name, true);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return FileErrorFromOpenErrno(errno, path);
    if (S_ISDIR(st.st_mode)) return FileErrorFromErrno(EISDIR);
    if (!S_ISREG(st.st_mode)) return FileError::PathFileAccess;   // a link, a fifo or a device is not ours
    if (::unlink(path.c_str()) != 0) return FileErrorFromErrno(errno);
    return FileError::None;
}

}  // namespace platform
