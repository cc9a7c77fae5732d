/*
 * Reads the mount's settings from the free lines after a parameter file's items and writes them
 * back there. Both directions classify a line with the same KeyOf, so writing replaces exactly the
 * lines that reading would recognise. Reading starts from a default MountSettings and overwrites a
 * field only when its line passes that field's check. Writing keeps the unrecognised lines in
 * order and puts the settings after them.
 */
#include "korvelin/files/mount_lines.h"

#include <cmath>

#include "formats/text.h"

namespace korvelin {

namespace {

enum class Key { None, Host, Port, Device, SkyOffset };

// The setting a line holds and its value.
Key KeyOf(const std::string& line, std::string& value) {
    // The split is at the first '=', so a value may itself hold one. Without an '=' the value is
    // left untouched.
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) return Key::None;
    std::string name = formats::Upper(formats::Trim(std::string_view(line).substr(0, equals)));
    value = formats::Trim(std::string_view(line).substr(equals + 1));
    if (name == "MOUNT HOST") return Key::Host;
    if (name == "MOUNT PORT") return Key::Port;
    if (name == "MOUNT DEVICE") return Key::Device;
    if (name == "MOUNT SKY OFFSET") return Key::SkyOffset;
    return Key::None;
}

// std::to_string gives six decimals, so 60 becomes "60.000000", then "60." and finally "60", while
// 0.5 ends as "0.5". The zeros of 100 survive because the search stops at the point.
std::string NumberText(double v) {
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

MountSettings ReadMountLines(const std::vector<std::string>& tail) {
    MountSettings s;
    for (const std::string& line : tail) {
        std::string value;
        switch (KeyOf(line, value)) {
        case Key::Host:
            if (!value.empty()) s.Host = value;
            break;
        case Key::Port: {
            double port = formats::ReadNumber(value);
            // A fraction such as 7624.5 is refused rather than cut, and NaN fails the first
            // comparison; either way the port found so far stays.
            if (port >= 1 && port <= 65535 && port == std::floor(port)) s.Port = static_cast<int>(port);
            break;
        }
        case Key::Device: s.Device = value; break;
        case Key::SkyOffset: {
            double arcsec = formats::ReadNumber(value);
            if (std::isfinite(arcsec) && std::fabs(arcsec) <= 3600) s.SkyOffsetArcsec = arcsec;
            break;
        }
        case Key::None: break;
        }
    }
    return s;
}

void PutMountLines(ParameterComments& store, const MountSettings& settings) {
    auto& lines = store.Lines[ParameterComments::Sections];
    std::vector<std::string> kept;
    // Entries count from 1, and the second bound keeps a larger TailLines from running past the
    // section.
    for (int i = 1; i <= store.TailLines && i <= ParameterComments::LinesPerSection; ++i) {
        std::string value;
        if (KeyOf(lines[i], value) == Key::None) kept.push_back(lines[i]);
    }
    if (settings.Given()) {
        kept.push_back("MOUNT HOST = " + settings.Host);
        kept.push_back("MOUNT PORT = " + std::to_string(settings.Port));
        kept.push_back("MOUNT DEVICE = " + settings.Device);
    }
    if (settings.Given() || settings.SkyOffsetArcsec != MountSettings{}.SkyOffsetArcsec)
        kept.push_back("MOUNT SKY OFFSET = " + NumberText(settings.SkyOffsetArcsec));
    // The file holds as many lines after the items as it holds in one place.
    if (kept.size() > static_cast<std::size_t>(ParameterComments::LinesPerSection))
        kept.resize(ParameterComments::LinesPerSection);
    for (auto& line : lines) line.clear();
    for (std::size_t i = 0; i < kept.size(); ++i) lines[i + 1] = kept[i];
    store.TailLines = static_cast<int>(kept.size());
}

}  // namespace korvelin
