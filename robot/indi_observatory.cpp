#include "robot/indi_observatory.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "astro/apparent.h"

namespace robot {

namespace {

// How close a mount must come to the place asked: a fraction of a
// photometer's diaphragm. A mount that reports itself there but is further
// off is asked again (a simulator that counts its own slew time ends a few
// arcminutes short on the first try), at most a few times.
constexpr double PointingToleranceArcsec = 5;
constexpr int SlewTries = 4;
constexpr double SlewSeconds = 300;
constexpr double DomeSeconds = 180;
constexpr double ConnectSeconds = 60;

std::string Key(const DeviceAddress& a) { return a.host + ":" + std::to_string(a.port); }

std::string Arcsec(double value) {
    char text[24];
    std::snprintf(text, sizeof text, "%.0f\"", value);
    return text;
}

}  // namespace

IndiObservatory::IndiObservatory(const Plan& plan, const astro::SkyFile& sky) : plan_(plan), sky_(sky) {}

IndiLink* IndiObservatory::LinkOf(const DeviceAddress& address) {
    auto found = links_.find(Key(address));
    return found == links_.end() ? nullptr : found->second.get();
}

unsigned long IndiObservatory::Updates(const DeviceAddress& address, const std::string& property) {
    auto p = LinkOf(address)->Property(address.device, property);
    return p ? p->updates : 0;
}

std::string IndiObservatory::Refusal(const DeviceAddress& address, const std::string& what) {
    IndiLink* link = LinkOf(address);
    if (link->Lost()) return "the server of " + address.device + " is gone";
    std::string message = link->LastMessage(address.device).first;
    // libindi puts the time in front of a driver's message.
    std::size_t colon = message.find(": ");
    if (colon != std::string::npos && colon < 24 && message.find('T') < colon) message = message.substr(colon + 2);
    return what + (message.empty() ? "" : " (" + address.device + ": " + message + ")");
}

bool IndiObservatory::WaitDone(const DeviceAddress& address, const std::string& property, unsigned long before,
                               double seconds, std::string& why) {
    IndiLink* link = LinkOf(address);
    bool settled = link->WaitUntil(
        [&] {
            auto p = link->Property(address.device, property);
            return p && p->updates > before && p->state != PropertyState::Busy;
        },
        seconds);
    auto p = link->Property(address.device, property);
    if (settled && p && p->state != PropertyState::Alert) return true;
    why = Refusal(address, settled ? property + " refused" : property + " did not end within " +
                                                                  std::to_string(static_cast<int>(seconds)) + " s");
    return false;
}

bool IndiObservatory::SwitchAndWait(const DeviceAddress& address, const std::string& property,
                                    const std::string& element, double seconds, std::string& why) {
    IndiLink* link = LinkOf(address);
    auto now = link->Property(address.device, property);
    if (!now) {
        why = address.device + " has no " + property;
        return false;
    }
    if (now->state == PropertyState::Ok && now->switches[element]) return true;
    unsigned long before = now->updates;
    link->SetSwitch(address.device, property, element);
    if (!WaitDone(address, property, before, seconds, why)) return false;
    // Some devices answer Ok at once and move after: wait for the element.
    bool on = link->WaitUntil(
        [&] {
            auto p = link->Property(address.device, property);
            return p && p->state == PropertyState::Ok && p->switches[element];
        },
        seconds);
    if (!on) why = Refusal(address, property + " did not reach " + element);
    return on;
}

bool IndiObservatory::ConnectDevice(const DeviceAddress& address, std::string& why) {
    IndiLink* link = LinkOf(address);
    bool defined = link->WaitUntil([&] { return link->Property(address.device, "CONNECTION").has_value(); },
                                   ConnectSeconds);
    if (!defined) {
        why = "no device " + address.device + " on " + Key(address);
        return false;
    }
    return SwitchAndWait(address, "CONNECTION", "CONNECT", ConnectSeconds, why);
}

bool IndiObservatory::Start(std::string& why) {
    for (const DeviceAddress* a : {&plan_.photometer, &plan_.mount, &plan_.dome, &plan_.weather}) {
        if (!a->Given()) continue;
        if (!LinkOf(*a)) {
            auto link = std::make_unique<IndiLink>(a->host, a->port);
            if (!link->Open(why)) return false;
            links_[Key(*a)] = std::move(link);
        }
        LinkOf(*a)->Watch(a->device);
    }
    for (const DeviceAddress* a : {&plan_.photometer, &plan_.mount, &plan_.dome, &plan_.weather})
        if (a->Given() && !ConnectDevice(*a, why)) return false;
    if (plan_.mount.Given()) {
        // INDI longitudes run east from 0 to 360.
        double east = sky_.site.longitude < 0 ? sky_.site.longitude + 360 : sky_.site.longitude;
        LinkOf(plan_.mount)
            ->SetNumbers(plan_.mount.device, "GEOGRAPHIC_COORD",
                         {{"LAT", sky_.site.latitude}, {"LONG", east}, {"ELEV", sky_.site.height}});
        // The photometer follows the mount: its readings say where it pointed.
        LinkOf(plan_.photometer)
            ->SetTexts(plan_.photometer.device, "ACTIVE_DEVICES", {{"ACTIVE_TELESCOPE", plan_.mount.device}});
    }
    std::vector<std::pair<std::string, std::string>> file{{"FILE", plan_.dataFile}};
    if (!plan_.observer.empty()) file.emplace_back("OBSERVER", plan_.observer);
    unsigned long before = Updates(plan_.photometer, "PMX_DATA_FILE");
    LinkOf(plan_.photometer)->SetTexts(plan_.photometer.device, "PMX_DATA_FILE", file);
    return WaitDone(plan_.photometer, "PMX_DATA_FILE", before, ConnectSeconds, why);
}

void IndiObservatory::Stop() {
    for (auto& [key, link] : links_) link->Close();
    links_.clear();
}

bool IndiObservatory::Slew(const astro::Equatorial& apparent, std::string& why) {
    if (!plan_.mount.Given()) return true;    // the telescope is pointed by hand
    IndiLink* link = LinkOf(plan_.mount);
    const std::string& mount = plan_.mount.device;
    if (!SwitchAndWait(plan_.mount, "ON_COORD_SET", "TRACK", 10, why)) return false;
    double off = 0;
    for (int attempt = 0; attempt < SlewTries; ++attempt) {
        unsigned long before = Updates(plan_.mount, "EQUATORIAL_EOD_COORD");
        link->SetNumbers(mount, "EQUATORIAL_EOD_COORD", {{"RA", apparent.raHours}, {"DEC", apparent.decDegrees}});
        // The mount answers Busy while it moves and Ok when it tracks there.
        bool moving = link->WaitUntil(
            [&] {
                auto p = link->Property(mount, "EQUATORIAL_EOD_COORD");
                return p && p->updates > before && p->state != PropertyState::Ok;
            },
            5);
        (void)moving;   // a short move may be over before its Busy is seen
        bool done = link->WaitUntil(
            [&] {
                auto p = link->Property(mount, "EQUATORIAL_EOD_COORD");
                return p && p->state != PropertyState::Busy;
            },
            SlewSeconds);
        auto p = link->Property(mount, "EQUATORIAL_EOD_COORD");
        if (!done || !p || p->state == PropertyState::Alert) {
            why = Refusal(plan_.mount, done ? "the mount refused the slew" : "the slew did not end");
            return false;
        }
        off = astro::SeparationArcsec({p->numbers["RA"], p->numbers["DEC"]}, apparent);
        if (off <= PointingToleranceArcsec) return true;
    }
    why = "the mount stays " + Arcsec(off) + " from the target";
    return false;
}

bool IndiObservatory::Park(std::string& why) {
    if (!plan_.mount.Given()) return true;
    return SwitchAndWait(plan_.mount, "TELESCOPE_PARK", "PARK", SlewSeconds, why);
}

bool IndiObservatory::Unpark(std::string& why) {
    if (!plan_.mount.Given()) return true;
    return SwitchAndWait(plan_.mount, "TELESCOPE_PARK", "UNPARK", SlewSeconds, why);
}

bool IndiObservatory::OpenDome(std::string& why) {
    if (!plan_.dome.Given()) return true;
    return SwitchAndWait(plan_.dome, "DOME_SHUTTER", "SHUTTER_OPEN", DomeSeconds, why);
}

bool IndiObservatory::CloseDome(std::string& why) {
    if (!plan_.dome.Given()) return true;
    return SwitchAndWait(plan_.dome, "DOME_SHUTTER", "SHUTTER_CLOSE", DomeSeconds, why);
}

std::optional<std::string> IndiObservatory::WeatherUnsafe() {
    if (!plan_.weather.Given()) return std::nullopt;
    IndiLink* link = LinkOf(plan_.weather);
    if (link->Lost()) return "the weather station's server is gone";
    auto status = link->Property(plan_.weather.device, "WEATHER_STATUS");
    if (!status) return "the weather station tells nothing";
    if (status->state != PropertyState::Alert) return std::nullopt;
    std::string alerts;
    for (const auto& [name, state] : status->lights)
        if (state == PropertyState::Alert) alerts += (alerts.empty() ? "" : ", ") + name;
    return plan_.weather.device + " alert" + (alerts.empty() ? "" : " (" + alerts + ")");
}

bool IndiObservatory::SetObject(std::string_view recordAs, std::string& why) {
    unsigned long before = Updates(plan_.photometer, "OBJECT");
    LinkOf(plan_.photometer)->SetTexts(plan_.photometer.device, "OBJECT", {{"OBJECT_NAME", std::string(recordAs)}});
    return WaitDone(plan_.photometer, "OBJECT", before, 30, why);
}

bool IndiObservatory::SelectFilter(char letter, std::string& why) {
    IndiLink* link = LinkOf(plan_.photometer);
    const std::string& device = plan_.photometer.device;
    auto names = link->Property(device, "FILTER_NAME");
    int slot = 0;
    if (names) {
        // The position whose name is the letter, else the first that begins with it.
        for (int exact = 1; exact >= 0 && !slot; --exact)
            for (const auto& [element, text] : names->texts) {
                if (element.rfind("FILTER_SLOT_NAME_", 0) != 0 || text.empty()) continue;
                bool fits = exact ? text.size() == 1 && std::toupper(static_cast<unsigned char>(text[0])) == letter
                                  : std::toupper(static_cast<unsigned char>(text[0])) == letter;
                if (fits) {
                    int n = std::atoi(element.c_str() + 17);
                    if (!slot || n < slot) slot = n;
                }
            }
    }
    if (!slot) {
        why = "no filter " + std::string(1, letter) + " in the wheel";
        return false;
    }
    auto now = link->Property(device, "FILTER_SLOT");
    if (now && now->state == PropertyState::Ok && std::lround(now->numbers["FILTER_SLOT_VALUE"]) == slot) return true;
    unsigned long before = Updates(plan_.photometer, "FILTER_SLOT");
    link->SetNumbers(device, "FILTER_SLOT", {{"FILTER_SLOT_VALUE", static_cast<double>(slot)}});
    return WaitDone(plan_.photometer, "FILTER_SLOT", before, 60, why);
}

bool IndiObservatory::TakeReading(double seconds, std::string& why) {
    unsigned long before = Updates(plan_.photometer, "PMX_INTEGRATION");
    LinkOf(plan_.photometer)
        ->SetNumbers(plan_.photometer.device, "PMX_INTEGRATION", {{"INTEGRATION_SECONDS", seconds}});
    // Busy while the gate is open, Ok when the line is in the data file.
    IndiLink* link = LinkOf(plan_.photometer);
    link->WaitUntil(
        [&] {
            auto p = link->Property(plan_.photometer.device, "PMX_INTEGRATION");
            return p && p->updates > before;
        },
        10);
    before = Updates(plan_.photometer, "PMX_INTEGRATION") - 1;
    return WaitDone(plan_.photometer, "PMX_INTEGRATION", before, seconds + 60, why);
}

}  // namespace robot
