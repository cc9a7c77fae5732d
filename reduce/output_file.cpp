// The whole-or-nothing output file, on the platform's one whole-file
// replacement; the standard output is written as it comes.
#include "reduce/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace reduce {

namespace {

constexpr std::size_t BufferSize = 1 << 20;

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

}  // namespace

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
    platform::ReplaceResult begun = replacement_.Begin(path);
    if (!begun.Ok()) {
        error = path + ": " + platform::ReplaceFailureText(begun);
        return false;
    }
    return true;
}

void OutputFile::Write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= BufferSize) Flush();
}

bool OutputFile::Flush() {
    if (standardOutput_) {
        if (failure_ == 0) WriteAll(1, buffer_, failure_);
    } else {
        replacement_.Write(buffer_);
    }
    buffer_.clear();
    return failure_ == 0;
}

bool OutputFile::Commit(std::string& error) {
    if (!Flush()) {
        error = path_ + ": " + std::strerror(failure_);
        return false;
    }
    if (standardOutput_) return true;
    platform::ReplaceResult done = replacement_.Commit();
    if (!done.Ok()) {
        error = path_ + ": " + platform::ReplaceFailureText(done);
        return false;
    }
    return true;
}

}  // namespace reduce
