/*
 * Decides whether a name or a path may be written, from the name's text and from what stands on
 * the disk. The name checks look only at characters and endings. The path checks first sort the
 * entry with lstat, refuse links and special files, accept a missing or empty one, and otherwise
 * judge a file by its first line.
 */
#include "indi/file_guard.h"

#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "formats/text.h"

namespace pmx_indi {

namespace {

// What stands at the path, links not followed.
enum class Entry { Missing, Link, Regular, Other };

// The size stays 0 for everything but a regular file, so callers must refuse links and other kinds
// before they take 0 to mean empty.
Entry EntryAt(const std::filesystem::path& path, long long& size) {
    struct stat st {};
    size = 0;
    // lstat describes the link itself; stat would report its target, and a link to a regular file
    // would pass as one.
    if (lstat(path.c_str(), &st) != 0) return Entry::Missing;
    if (S_ISLNK(st.st_mode)) return Entry::Link;
    if (!S_ISREG(st.st_mode)) return Entry::Other;
    size = static_cast<long long>(st.st_size);
    return Entry::Regular;
}

// A CR before the line feed is dropped, since the trace pattern must match the whole line. A file
// that cannot be opened gives an empty line, which neither check accepts.
std::string FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The length is compared first: with a shorter text the subtraction would wrap and substr would
// throw.
bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Refuses what is not a new, empty or regular file, in the words of a refusal.
std::optional<std::string> RefuseEntry(Entry entry) {
    if (entry == Entry::Link) return "it is a link, and the driver follows none.";
    if (entry == Entry::Other) return "it is not a regular file.";
    return std::nullopt;
}

}  // namespace

// The reason has no full stop, unlike the others, so a caller that ends a sentence with it adds
// one.
std::optional<std::string> RefuseDirectory(std::string_view typed) {
    if (typed.find_first_of("/\\:") != std::string_view::npos || typed == "." || typed == "..")
        return "a name without a directory";
    return std::nullopt;
}

std::optional<std::string> RefuseSiteFile(std::string_view name) {
    // Trimmed and upper-cased first, so " filters.cfg " is caught by .CFG.
    const std::string upper = formats::Upper(formats::Trim(std::string(name)));
    // The site's own files, by name and by kind, in any letter case.
    for (std::string_view kind : {".CFG", ".HLP", ".HLP.SRC", ".OLS"})
        if (EndsWith(upper, kind)) return "it is one of the observing directory's own files.";
    return std::nullopt;
}

std::optional<std::string> RefuseTypedName(std::string_view typed) {
    if (auto refused = RefuseDirectory(typed)) return refused;
    return RefuseSiteFile(typed);
}

std::optional<std::string> RefuseDataFile(const std::filesystem::path& path) {
    long long size = 0;
    Entry entry = EntryAt(path, size);
    if (auto refused = RefuseEntry(entry)) return refused;
    if (entry == Entry::Missing || size == 0) return std::nullopt;
    // Both kinds of data file, readings and FastMode, begin with their name.
    const std::string first = FirstLine(path);
    // rfind from position 0 tests the beginning only, so the mark further along the line does not
    // count.
    if (first.rfind(" FILENAME=", 0) == 0 || first.rfind("  FILENAME=", 0) == 0) return std::nullopt;
    return "it exists and is not a KORVELIN data file.";
}

std::optional<std::string> RefuseTraceFile(const std::filesystem::path& path) {
    long long size = 0;
    Entry entry = EntryAt(path, size);
    if (auto refused = RefuseEntry(entry)) return refused;
    if (entry == Entry::Missing || size == 0) return std::nullopt;
    // "1523.042 out 7 36": milliseconds, direction, offset, value.
    static const std::regex TraceLine(R"(\d+\.\d{3} (in|out) \d+ [0-9A-F]{2})");
    // The whole line must fit: "1523.042 out 7 3A" passes, "1523.042 out 7 3a" does not.
    if (std::regex_match(FirstLine(path), TraceLine)) return std::nullopt;
    return "it exists and is not a board trace: choose a new name.";
}

}  // namespace pmx_indi
