// What is wrong with a file the program needs to read, in words for a
// start-up message: "is a directory", "cannot be read (permission
// denied)". And the one fault of a text file an editor adds unseen: a
// UTF-8 byte-order mark before the first line.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

// Why name could not be opened for reading, given the code Files::Open
// returned: the kind of entry when it is no regular file, else the reason
// the system gives, else the code.
std::string UnreadableText(const Files& files, std::string_view name, platform::FileError code);

// Whether a file's first line begins with the byte-order mark.
bool StartsWithByteOrderMark(std::string_view firstLine);

// The words for a line that does: "the file begins with a UTF-8 byte-order
// mark; save it without one".
constexpr std::string_view ByteOrderMarkText = "the file begins with a UTF-8 byte-order mark; save it without one.";

}  // namespace platform
