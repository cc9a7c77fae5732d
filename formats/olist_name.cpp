/*
 * Filters the typed characters, splits off the directory at the last slash and completes the
 * remaining name; a refusal sets Problem and leaves File empty.
 */
#include "formats/olist_name.h"

#include "formats/text.h"

namespace formats {

OListName OListFileName(std::string_view typed) {
    OListName result;
    std::string kept;
    for (char c : typed) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) {
            result.Problem = "A list name is written in plain ASCII letters, digits and signs.";
            return result;
        }
        if (c == ' ' || c == '*' || c == '?' || c == ';') continue;
        kept.push_back(c);
    }
    std::size_t slash = kept.find_last_of("/\\");
    // The slash stays with the directory, so "lists/m31" splits into "lists/" and "M31" and ends
    // as "lists/M31.OLS".
    std::string directory = slash == std::string::npos ? std::string() : kept.substr(0, slash + 1);
    std::string own = Upper(slash == std::string::npos ? kept : kept.substr(slash + 1));
    // Tested before the leading-dot case below, which would turn ".." into "DEFAULT..".
    if (!own.empty() && own.find_first_not_of('.') == std::string::npos) {
        result.Problem = "A list needs a name of its own, not only dots.";
        return result;
    }
    if (own.empty()) {
        own = DefaultOListName;
    } else if (own.front() == '.') {
        own = "DEFAULT" + own;   // ".OLS" alone
    } else if (own.find('.') == std::string::npos) {
        own += ".OLS";
    }
    result.File = directory + own;
    return result;
}

}  // namespace formats
