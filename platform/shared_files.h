// The files `make install` shares between the programs and the observing
// directories: the help file, its source and the site templates, in
// PREFIX/share/korvelin. The build tree holds the same files in the same
// place relative to its programs (build/share/korvelin beside build/bin), so
// a program run from the build finds them as an installed one does.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace platform {

// The directories to look in, in order, those that exist, each once: the
// one beside the running program (which follows a staged or moved
// installation), then the one the build was configured to install to.
std::vector<std::filesystem::path> SharedFileDirectories();
// The same from a given program directory and installed directory.
std::vector<std::filesystem::path> SharedFileDirectories(const std::filesystem::path& programDirectory,
                                                         const std::filesystem::path& installed);

// The first file of that name, matched without regard to case, in the
// directories; empty when there is none.
std::filesystem::path FindSharedFile(std::string_view name,
                                     const std::vector<std::filesystem::path>& directories);

// The entry in directory whose name matches name without regard to case
// (the exact name first); empty when there is none.
std::filesystem::path FindWithoutCase(const std::filesystem::path& directory, std::string_view name);

}  // namespace platform
