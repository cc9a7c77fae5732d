// One line of the "NAME = value" configuration files (SIMBOARD.CFG, SKY.CFG
// and the reduction's star list): "*" comment lines and blank lines say
// nothing; a setting's name counts in either case.
#pragma once

#include <string>
#include <string_view>

namespace formats {

struct Setting {
    std::string Name;    // upper case, blanks trimmed
    std::string Value;   // blanks trimmed, as written
    std::string Word;    // the value in upper case, for ON/OFF and the like
};

enum class SettingLine { Nothing, Setting, NotASetting };

// Tabs count as blanks. NotASetting is a line with no "=".
SettingLine SplitSettingLine(std::string_view raw, Setting& setting);

// What a file of settings says when a line has no "=".
inline constexpr std::string_view SettingLineExpected = "a line NAME = value or a \"*\" comment";

}  // namespace formats
