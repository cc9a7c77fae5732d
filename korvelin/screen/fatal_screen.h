// The fixed screens that end the program, and the exit statuses it ends
// with.
#pragma once

#include <initializer_list>
#include <string_view>

#include "korvelin/context/korvelin.h"

namespace korvelin {

// Exit statuses (the README lists them).
namespace ExitStatus {
constexpr int Normal = 0;
constexpr int Fatal = 1;            // "Fatal error in execution:" screen
constexpr int MissingFile = 2;      // DPARMS.CFG or FILTERS.CFG not found
constexpr int BadConfiguration = 3; // DPARMS.CFG, FILTERS.CFG or SIMBOARD.CFG unreadable
constexpr int FileAccess = 4;       // the exit access screen
constexpr int Board = 6;            // port access refused
constexpr int BoardInUse = 7;       // another program holds the board's lock
}  // namespace ExitStatus

// The line after the missing-file texts of DPARMS.CFG and FILTERS.CFG: the
// remedy there is, where the texts send the observer to a manual and a disk.
constexpr std::string_view MissingFileRemedy =
    "\"korvelin --init .\" copies the installed templates into this directory.";

// The fixed screens that end the program: colour 7 on 0, cleared, the lines
// written from the top, every file closed, the program ended with status.
[[noreturn]] void EndOnPlainScreen(Korvelin& k, std::initializer_list<std::string_view> lines, int status);
[[noreturn]] void FatalError(Korvelin& k, std::string_view message);

}  // namespace korvelin
