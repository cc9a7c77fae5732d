// An output file that appears whole or not at all: everything goes to a
// new file created exclusively beside it, which is synced, given the mode,
// owner and group of the file it replaces and renamed over the name only
// when the whole text has been written; then the directory is synced. A
// failure at any point leaves an older file of that name exactly as it was.
// A name that is a symbolic link, a directory or a device is refused.
#pragma once

#include <string>
#include <string_view>

namespace reduce {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();   // a file never committed is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // "-" writes to the standard output (as it comes, nothing to replace).
    // Refuses a name that stands for something other than a regular file.
    bool Open(const std::string& path, std::string& error);
    void Write(std::string_view text);
    // Puts the file in place under its name; false with the reason.
    bool Commit(std::string& error);
    const std::string& Path() const { return path_; }

private:
    bool Flush();

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    bool standardOutput_ = false;
    int failure_ = 0;          // errno of the first failed write
    std::string buffer_;
};

}  // namespace reduce
