#include "korvelin/lines/data_lines.h"
#include "formats/text.h"

namespace korvelin {

// Typed names keep the 8.3 habits of the observers' lists, by one rule for
// every name: blanks and wildcard characters are dropped; whatever stands up
// to the last "/" or "\" (or a leading drive, "C:") is the directory, and
// the rest is the file's own name, which alone decides the extension: with a
// dot after its first character it is kept as it is, a leading dot is the
// extension of DEFAULT, and a name without a dot gets the default extension
// and, when no directory was given, is cut to eight characters. An empty
// name is DEFAULT. The result is in upper case (letters a-z only, so the
// directories are still found, in any case, and other characters stay as
// typed).
std::string MakeFileName(std::string_view typed, std::string_view defaultExtension) {
    std::string kept;
    for (char c : typed) {
        if (c == ' ' || c == '*' || c == '?' || c == ';') continue;
        kept.push_back(c);
    }
    std::size_t split = kept.find_last_of("/\\");
    if (split != std::string::npos) {
        ++split;
    } else if (kept.size() >= 2 && kept[1] == ':') {
        split = 2;
    } else {
        split = 0;
    }
    std::string directory = kept.substr(0, split);
    std::string name = kept.substr(split);
    bool directoryGiven = !directory.empty();

    if (name.empty() || name == "." || name == "..") {
        if (!name.empty()) directory += name + "/";
        name = "DEFAULT";
    }
    std::string upperExtension = formats::Upper(defaultExtension);
    if (name.find('.', 1) != std::string::npos) return formats::Upper(directory + name);
    if (name.front() == '.') return formats::Upper(directory + "DEFAULT" + name.substr(0, 4));
    if (!directoryGiven && name.size() > 8) name.resize(8);
    return formats::Upper(directory + name) + "." + upperExtension;
}

}  // namespace korvelin
