#include "platform/dos_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "platform/cp437.h"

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

// The next UTF-8 character of text at i, moving i past it; false for a
// malformed one (a stray byte, an overlong form, a surrogate).
bool NextUtf8(std::string_view text, std::size_t& i, char32_t& code) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t more = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 4;
    if (more == 4 || i + more >= text.size() + (more == 0 ? 1 : 0)) return false;
    code = more == 0 ? c : more == 1 ? (c & 0x1F) : more == 2 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t j = 1; j <= more; ++j) {
        unsigned char d = static_cast<unsigned char>(text[i + j]);
        if ((d & 0xC0) != 0x80) return false;
        code = (code << 6) | (d & 0x3F);
    }
    static constexpr char32_t Least[] = {0, 0x80, 0x800, 0x10000};
    if (code < Least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += more + 1;
    return true;
}

bool ValidUtf8(std::string_view text) {
    char32_t code;
    for (std::size_t i = 0; i < text.size();)
        if (!NextUtf8(text, i, code)) return false;
    return true;
}

}  // namespace

std::string FileSystemName(std::string_view name) {
    if (ValidUtf8(name)) return std::string(name);
    std::string out;
    for (char c : name) platform::AppendUtf8(out, platform::Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    return out;
}

std::string ScreenName(std::string_view name) {
    if (!ValidUtf8(name)) return std::string(name);
    std::string out;
    char32_t code = 0;
    for (std::size_t i = 0; i < name.size();) {
        NextUtf8(name, i, code);
        std::uint8_t shown = code < 0x80 ? static_cast<std::uint8_t>(code) : platform::UnicodeToCp437(code);
        out.push_back(shown != 0 ? static_cast<char>(shown) : '?');
    }
    return out;
}

bool IsBadDosName(std::string_view name) {
    if (name.empty()) return true;
    for (char c : name)
        if (c == '*' || c == '?' || static_cast<unsigned char>(c) < 0x20) return true;
    return false;
}

fs::path ResolveDosName(const fs::path& root, std::string_view name, bool matchExisting) {
    std::string text = FileSystemName(name);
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
