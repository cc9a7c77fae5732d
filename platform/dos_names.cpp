#include "platform/dos_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The entry of dir named like wanted in any letter case: the exact name
// first, then the first of the others in sorted order, so the choice is
// the same on every run.
std::string MatchEntry(const fs::path& dir, const std::string& wanted) {
    struct stat st;
    if (::lstat((dir / wanted).c_str(), &st) == 0) return wanted;
    std::error_code ec;
    std::vector<std::string> found;
    std::string key = LowerAscii(wanted);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (LowerAscii(name) == key) found.push_back(name);
    }
    if (found.empty()) return wanted;
    std::sort(found.begin(), found.end());
    return found.front();
}

}  // namespace

bool IsBadDosName(std::string_view name) {
    if (name.empty()) return true;
    for (char c : name)
        if (c == '*' || c == '?' || static_cast<unsigned char>(c) < 0x20) return true;
    return false;
}

fs::path ResolveDosName(const fs::path& root, std::string_view name, bool matchExisting) {
    std::string text(name);
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
        text.erase(0, 2);
    // A DOS path ("C:\DATA\N1.RAW", "\DATA\N1.RAW") names a place in the
    // observing directory; only a name typed with "/" in front is absolute.
    bool absolute = !text.empty() && text[0] == '/';
    std::replace(text.begin(), text.end(), '\\', '/');

    fs::path path = absolute ? fs::path("/") : root;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t slash = text.find('/', start);
        if (slash == std::string::npos) slash = text.size();
        if (slash > start) parts.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    // Directory levels are matched in any case for every mode, so a typed
    // "DATA\NIGHT.DAT" finds the directory "data"; the last part only when
    // an existing file is wanted.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        bool last = i + 1 == parts.size();
        if (part == "." || part == ".." || (last && !matchExisting)) {
            path /= part;
        } else {
            path /= MatchEntry(path, part);
        }
    }
    return path;
}

}  // namespace platform
