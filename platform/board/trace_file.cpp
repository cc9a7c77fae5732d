/*
 * Opens the file for a board trace and wraps its descriptor in an output stream. OpenTraceFile
 * first looks at what the name stands for and, for a regular file with content, tests its first
 * line with IsTraceLine; only then is the file emptied. The stream it returns collects text in
 * memory and writes it at each flush, so a failed write shows up at the flush with errno still
 * telling why.
 */
#include "platform/board/trace_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <streambuf>

namespace platform::board {

namespace {

// Lines go straight to the descriptor at each flush; a failed write keeps
// its errno for the trace's problem.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) {}
    ~DescriptorBuffer() override {
        // Text added since the last flush is still written out before the descriptor closes.
        sync();
        ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

protected:
    // No put area is ever set, so each single character put into the stream lands here. An
    // end-of-file argument carries no character and only asks for a flush; 0 then stands for
    // success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? 0 : traits_type::eof();
        pending_.push_back(traits_type::to_char_type(c));
        return c;
    }
    // Takes everything into memory and cannot report a write error; that is left to sync.
    std::streamsize xsputn(const char* text, std::streamsize n) override {
        pending_.append(text, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override {
        std::size_t done = 0;
        while (done < pending_.size()) {
            // write may take only part of the text, so the loop goes on from what is done, and a
            // call interrupted by a signal is repeated.
            ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write of zero bytes sets no errno, so one is supplied for the message built
                // from it.
                if (n == 0) errno = ENOSPC;
                // The unsent text is dropped, otherwise the destructor's sync would try it again.
                // The -1 makes the stream's flush set its bad state.
                pending_.clear();
                return -1;
            }
            done += static_cast<std::size_t>(n);
        }
        pending_.clear();
        return 0;
    }

private:
    int fd_;
    std::string pending_;
};

class TraceStream : public std::ostream {
public:
    // The base class is built before buffer_ exists, so it starts without a buffer; rdbuf then
    // attaches the finished one and clears the error state that the null buffer had set.
    explicit TraceStream(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

private:
    DescriptorBuffer buffer_;
};

bool Digits(std::string_view text) {
    // An empty text is refused, so a missing number does not pass as one.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The first line of an open regular file, read from its start.
std::string FirstLine(int fd) {
    char text[128];
    ssize_t n;
    // pread leaves the file position at the start, where the trace will be written.
    do n = ::pread(fd, text, sizeof text, 0);
    while (n < 0 && errno == EINTR);
    // A descriptor open only for writing fails here too. The empty result is no trace line, so
    // such a file is accepted only when it has no content.
    if (n <= 0) return "";
    std::string_view read(text, static_cast<std::size_t>(n));
    return std::string(read.substr(0, read.find('\n')));
}

}  // namespace

// Takes the line apart from the left. "1523.042 out 7 36" splits at the dot into 1523 and 042,
// then " out " is removed, and "7 36" splits at the blank into offset 7 and value 36.
bool IsTraceLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t dot = line.find('.');
    // The length test also keeps the later substr(dot + 4) within the line, since substr throws
    // past the end.
    if (dot == std::string_view::npos || !Digits(line.substr(0, dot)) || line.size() < dot + 4 ||
        !Digits(line.substr(dot + 1, 3)))
        return false;
    std::string_view rest = line.substr(dot + 4);
    std::string_view direction = rest.substr(0, 4) == " in " ? " in " : rest.substr(0, 5) == " out " ? " out " : "";
    if (direction.empty()) return false;
    rest.remove_prefix(direction.size());
    std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) return false;
    std::string_view offset = rest.substr(0, blank), value = rest.substr(blank + 1);
    // The offset is the port minus the base, so a port below the base is written with a minus
    // sign.
    if (!offset.empty() && offset[0] == '-') offset.remove_prefix(1);
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    return Digits(offset) && value.size() == 2 && hex(value[0]) && hex(value[1]);
}

std::unique_ptr<std::ostream> OpenTraceFile(const std::string& name, std::string& error) {
    auto refuse = [&](const std::string& why) {
        error = "cannot write the board trace " + name + ": " + why;
        return nullptr;
    };
    // Read as well, to see what an existing file holds; a file we may only
    // write is opened for writing, and then it must be empty.
    constexpr int Flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd;
    // O_TRUNC is left out on purpose: opening must not empty a file before its content has been
    // checked.
    do fd = ::open(name.c_str(), O_RDWR | Flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES) {
        do fd = ::open(name.c_str(), O_WRONLY | Flags, 0666);
        while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        if (errno == ELOOP) return refuse("it is a symbolic link");
        if (errno == ENXIO) return refuse("it is a FIFO");
        if (errno == EISDIR) return refuse("it is a directory");
        return refuse(std::strerror(errno));
    }
    struct stat st;
    std::string wrong;
    // The checks use the descriptor, not the name, so the file examined is the one emptied. Their
    // order matters: ftruncate is reached only when no earlier branch found a reason to refuse.
    // Devices match none of them and are left as they are.
    if (::fstat(fd, &st) != 0) wrong = std::strerror(errno);
    else if (S_ISFIFO(st.st_mode)) wrong = "it is a FIFO";
    else if (S_ISSOCK(st.st_mode)) wrong = "it is a socket";
    else if (S_ISREG(st.st_mode) && st.st_size > 0 && !IsTraceLine(FirstLine(fd)))
        wrong = "it exists and is not a board trace (not replaced)";
    else if (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)
        wrong = std::strerror(errno);
    if (!wrong.empty()) {
        ::close(fd);
        return refuse(wrong);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the stream owns the descriptor and closes it when destroyed.
    return std::make_unique<TraceStream>(fd);
}

}  // namespace platform::board
