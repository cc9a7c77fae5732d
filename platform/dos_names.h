// Names as the observers type them, the PC's way: "\" is a directory
// separator and a leading drive ("C:") is dropped; a DOS path such as
// "C:\DATA\N1.RAW" or "\DATA\N1.RAW" names a place in the observing
// directory, and only a name typed with "/" in front is taken from the root
// of the file system. Existing entries are matched in any letter case.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Names come from the keyboard in code page 437, the screen's characters;
// the file system's names are UTF-8. A name that is not well-formed UTF-8 is
// taken as code page 437 and converted, so a typed "é" names the file "é"
// in a UTF-8 locale; a name already in UTF-8 (from a command line or a
// peer) passes unchanged.
std::string FileSystemName(std::string_view name);
// A file system name as the screen shows it: UTF-8 converted to code page
// 437, "?" for a character it does not hold.
std::string ScreenName(std::string_view name);

// Wildcards and control characters never name a file, as on the PC.
bool IsBadDosName(std::string_view name);

// The path name stands for under root. Directory levels are matched in any
// letter case; the last part too with matchExisting (an existing file is
// wanted), otherwise it is taken as given.
std::filesystem::path ResolveDosName(const std::filesystem::path& root, std::string_view name,
                                     bool matchExisting);

}  // namespace platform
