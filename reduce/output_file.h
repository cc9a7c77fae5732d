// An output file that appears whole or not at all, through the platform's
// whole-file replacement (platform/file_replace.h): a failure at any point
// leaves an older file of that name exactly as it was, and a name that is a
// symbolic link, a directory or a device is refused.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_replace.h"

namespace reduce {

class OutputFile {
public:
    OutputFile() = default;   // a file never committed is removed with it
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
    platform::FileReplacement replacement_;
    bool standardOutput_ = false;
    int failure_ = 0;          // errno of the first failed write to the standard output
    std::string buffer_;
};

}  // namespace reduce
