// Names as the observers type them, the PC's way: "\" is a directory
// separator and a leading drive ("C:") is dropped; a DOS path such as
// "C:\DATA\N1.RAW" or "\DATA\N1.RAW" names a place in the observing
// directory, and only a name typed with "/" in front is taken from the root
// of the file system. Existing entries are matched in any letter case.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Wildcards and control characters never name a file, as on the PC.
bool IsBadDosName(std::string_view name);

// The path name stands for under root. Directory levels are matched in any
// letter case; the last part too with matchExisting (an existing file is
// wanted), otherwise it is taken as given.
std::filesystem::path ResolveDosName(const std::filesystem::path& root, std::string_view name,
                                     bool matchExisting);

}  // namespace platform
