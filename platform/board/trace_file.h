// The file a board trace is written to. It is opened without following a
// link and without waiting for a reader, and it replaces only what is
// already a trace: an existing file that holds anything else (a night's
// data, DPARMS.CFG) is never emptied for it. A device (/dev/null, a
// terminal) takes the lines as they come; a fifo, a socket or a directory
// is refused.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace platform::board {

// Whether a line has the form of a trace line: "1523.042 out 7 36".
bool IsTraceLine(std::string_view line);

// The trace's stream, or nullptr with a one-line error naming the file and
// what is wrong with it.
std::unique_ptr<std::ostream> OpenTraceFile(const std::string& name, std::string& error);

}  // namespace platform::board
