// The one rule by which a list name typed by the observer becomes the name
// of the OList file: MARQUEL saves a list under it and KORVELIN's File >
// OList looks for it, so a list is found by the name it was made with.
//
//   - blanks and the wildcard characters * ? ; are dropped;
//   - a directory part (up to the last "/" or "\") stays as typed;
//   - the list's own name is put in capitals and gets ".OLS" when it has
//     no extension; nothing at all gives DEFAULT.OLS.
//
// Names are kept in plain ASCII: a code page 437 letter typed at the keyboard
// would land on the disk as a byte no UTF-8 directory listing can show.
#pragma once

#include <string>
#include <string_view>

namespace formats {

inline constexpr std::string_view DefaultOListName = "DEFAULT.OLS";

struct OListName {
    std::string File;      // the name the list is saved and found under
    std::string Problem;   // why the typed name cannot name a list; empty when it can
};

OListName OListFileName(std::string_view typed);

}  // namespace formats
