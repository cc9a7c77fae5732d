// One entry line of an observing list: blank, catalog letter, blank, the
// object cut or padded to 10 characters, three blanks, the filter letter.
// Written by MARQUEL, read by KORVELIN.
#pragma once

#include <string>
#include <string_view>

namespace formats {

inline constexpr std::string_view OListTitleTail = "     ;USED AS SCHEDULE FOR OBJECTS";
inline constexpr std::string_view OListColumnTitles = "CAT OBJECT     FLT";

std::string OListEntryLine(char catalog, std::string_view object, char filter);

}  // namespace formats
