/*
 * Locates shared files by building a short list of existing directories and searching them in
 * order. The list starts from the running executable's own path and ends with the configured
 * install directory. Name lookup scans one directory at a time, and failures yield an empty path
 * instead of an exception from the filesystem queries.
 */
#include "platform/shared_files.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/install_dirs.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

bool SameWithoutCase(std::string_view a, std::string_view b) {
    // Sizes are compared first because this form of std::equal reads as many characters from b as
    // a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::vector<fs::path> SharedFileDirectories(const fs::path& programDirectory, const fs::path& installed) {
    std::vector<fs::path> found;
    auto add = [&found](const fs::path& candidate) {
        std::error_code ec;
        if (candidate.empty() || !fs::is_directory(candidate, ec)) return;
        // Resolving links and dots lets two spellings of one directory compare equal below, so it
        // is listed once.
        fs::path canonical = fs::weakly_canonical(candidate, ec);
        if (ec) canonical = candidate.lexically_normal();
        if (std::find(found.begin(), found.end(), canonical) == found.end()) found.push_back(canonical);
    };
    if (!programDirectory.empty()) add(programDirectory / DataDirectoryFromBin);
    add(installed);
    return found;
}

std::vector<fs::path> SharedFileDirectories() {
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the empty program path drops the first candidate and only the
    // installed directory is tried.
    return SharedFileDirectories(ec ? fs::path() : program.parent_path(), InstalledDataDirectory);
}

fs::path FindWithoutCase(const fs::path& directory, std::string_view name) {
    std::error_code ec;
    fs::path exact = directory / std::string(name);
    if (fs::exists(exact, ec)) return exact;
    fs::directory_iterator it(directory, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (SameWithoutCase(it->path().filename().string(), name)) return it->path();
    }
    return {};
}

fs::path FindSharedFile(std::string_view name, const std::vector<fs::path>& directories) {
    for (const fs::path& directory : directories) {
        fs::path file = FindWithoutCase(directory, name);
        std::error_code ec;
        // A directory that happens to bear the name does not end the search; the next directory is
        // tried.
        if (!file.empty() && fs::is_regular_file(file, ec)) return file;
    }
    return {};
}

}  // namespace platform
