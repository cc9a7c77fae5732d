#include "korvelin/lines/data_lines.h"
#include "formats/text.h"

namespace korvelin {

// Typed names keep the 8.3 habits of the observers' lists: blanks and
// wildcard characters are dropped, a bare name gets the default extension
// and is cut to eight characters unless a drive or directory is given.
std::string MakeFileName(std::string_view typed, std::string_view defaultExtension) {
    std::string kept;
    bool pathGiven = false;
    for (char c : typed) {
        if (c == ' ' || c == '*' || c == '?' || c == ';') continue;
        if (c == ':' || c == '\\') pathGiven = true;
        kept.push_back(c);
    }
    if (kept.empty()) kept = "DEFAULT";

    if (kept.find('.', 1) != std::string::npos) return platform::Upper(kept);
    if (kept.front() == '.') return "DEFAULT" + platform::Upper(kept.substr(0, 4));

    if (!pathGiven && kept.size() > 8) kept.resize(8);
    return platform::Upper(kept) + "." + platform::Upper(defaultExtension);
}

}  // namespace korvelin
