/*
 * Turns one raw line into a name and a value, filling the caller's Setting only when it returns
 * SettingLine::Setting.
 */
#include "formats/setting_line.h"

#include "formats/text.h"

namespace formats {

SettingLine SplitSettingLine(std::string_view raw, Setting& setting) {
    std::string line(raw);
    for (char& c : line)
        if (c == '\t') c = ' ';
    line = Trim(line);
    if (line.empty() || line[0] == '*') return SettingLine::Nothing;
    // The first "=" splits the line, so "A = B=C" gives the value "B=C".
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) return SettingLine::NotASetting;
    setting.Name = Upper(Trim(std::string_view(line).substr(0, equals)));
    setting.Value = Trim(std::string_view(line).substr(equals + 1));
    setting.Word = Upper(setting.Value);
    return SettingLine::Setting;
}

}  // namespace formats
