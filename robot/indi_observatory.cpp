/*
 * Turns each step of a night into an INDI property sent to a device, then waits for the device's
 * answer. Start opens one link per server and connects the devices, and must succeed before the
 * other methods are used, as they take their link from the same map; Stop empties it. Commands
 * note a property's update count first, send, and wait for a later update that is no longer Busy,
 * so that an old answer is not taken for the new one. A failure comes back as false with a reason
 * that carries the device's last message where there is one. A mount, dome or weather station the
 * plan does not give counts as a success or as good weather.
 */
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

// Only host and port make the key, so devices on one server find the same link.
std::string Key(const DeviceAddress& a) { return a.Host + ":" + std::to_string(a.Port); }

std::string Arcsec(double value) {
    char text[24];
    std::snprintf(text, sizeof text, "%.0f\"", value);
    return text;
}

}  // namespace

IndiObservatory::IndiObservatory(const Plan& plan, const astro::SkyFile& sky) : plan_(plan), sky_(sky) {}

// Null until Start has opened the server's link and again after Stop. Start tests for it; the
// other methods use the result at once.
IndiLink* IndiObservatory::LinkOf(const DeviceAddress& address) {
    auto found = links_.find(Key(address));
    return found == links_.end() ? nullptr : found->second.get();
}

// The mark a command takes before it is sent, for WaitDone to compare with; 0 while the property
// is not known.
unsigned long IndiObservatory::Updates(const DeviceAddress& address, const std::string& property) {
    auto p = LinkOf(address)->Property(address.Device, property);
    return p ? p->Updates : 0;
}

std::string IndiObservatory::Refusal(const DeviceAddress& address, const std::string& what) {
    IndiLink* link = LinkOf(address);
    // With the server gone, the device's last message would be about something older, so it is not
    // used.
    if (link->Lost()) return "the server of " + address.Device + " is gone";
    std::string message = link->LastMessage(address.Device).first;
    // libindi puts the time in front of a driver's message.
    std::size_t colon = message.find(": ");
    // Only a prefix that looks like a time is cut: a ": " before position 24 with a T ahead of it.
    // A stamp of 19 characters puts the colon at 19, and the text from 21 on is kept. The colons
    // inside the time have no blank after them, so they do not match.
    if (colon != std::string::npos && colon < 24 && message.find('T') < colon) message = message.substr(colon + 2);
    return what + (message.empty() ? "" : " (" + address.Device + ": " + message + ")");
}

// An update counts only when it is newer than `before`, so the caller must read the count before
// it sends the command. An Idle answer is accepted like Ok; only Alert or the time running out
// fails.
bool IndiObservatory::WaitDone(const DeviceAddress& address, const std::string& property, unsigned long before,
                               double seconds, std::string& why) {
    IndiLink* link = LinkOf(address);
    bool settled = link->WaitUntil(
        [&] {
            auto p = link->Property(address.Device, property);
            return p && p->Updates > before && p->State != PropertyState::Busy;
        },
        seconds);
    auto p = link->Property(address.Device, property);
    if (settled && p && p->State != PropertyState::Alert) return true;
    // `settled` tells the two failures apart: the device answered with Alert, or no finished
    // answer came in time.
    why = Refusal(address, settled ? property + " refused" : property + " did not end within " +
                                                                  std::to_string(static_cast<int>(seconds)) + " s");
    return false;
}

bool IndiObservatory::SwitchAndWait(const DeviceAddress& address, const std::string& property,
                                    const std::string& element, double seconds, std::string& why) {
    IndiLink* link = LinkOf(address);
    auto now = link->Property(address.Device, property);
    if (!now) {
        why = address.Device + " has no " + property;
        return false;
    }
    // A device already there gets no command, so a repeated call such as a second Park returns at
    // once. The state must be Ok too: a switch that is on while the device is still Busy does not
    // count as arrived.
    if (now->State == PropertyState::Ok && now->Switches[element]) return true;
    unsigned long before = now->Updates;
    link->SetSwitch(address.Device, property, element);
    // This wait and the one below each have the full time, so a slow device can take up to twice
    // `seconds`.
    if (!WaitDone(address, property, before, seconds, why)) return false;
    // Some devices answer Ok at once and move after: wait for the element.
    bool on = link->WaitUntil(
        [&] {
            auto p = link->Property(address.Device, property);
            return p && p->State == PropertyState::Ok && p->Switches[element];
        },
        seconds);
    if (!on) why = Refusal(address, property + " did not reach " + element);
    return on;
}

bool IndiObservatory::ConnectDevice(const DeviceAddress& address, std::string& why) {
    IndiLink* link = LinkOf(address);
    // The server defines a device's properties some time after the link is open, so the first sign
    // of the device is waited for before its switch is set.
    bool defined = link->WaitUntil([&] { return link->Property(address.Device, "CONNECTION").has_value(); },
                                   ConnectSeconds);
    if (!defined) {
        why = "no device " + address.Device + " on " + Key(address);
        return false;
    }
    return SwitchAndWait(address, "CONNECTION", "CONNECT", ConnectSeconds, why);
}

bool IndiObservatory::Start(std::string& why) {
    // The first pass opens the servers and asks for the devices, the second connects them. A
    // server opened for one device is found again for the next and only gets another Watch.
    for (const DeviceAddress* a : {&plan_.Photometer, &plan_.Mount, &plan_.Dome, &plan_.Weather}) {
        if (!a->Given()) continue;
        if (!LinkOf(*a)) {
            auto link = std::make_unique<IndiLink>(a->Host, a->Port);
            if (!link->Open(why)) return false;
            links_[Key(*a)] = std::move(link);
        }
        LinkOf(*a)->Watch(a->Device);
    }
    for (const DeviceAddress* a : {&plan_.Photometer, &plan_.Mount, &plan_.Dome, &plan_.Weather})
        if (a->Given() && !ConnectDevice(*a, why)) return false;
    if (plan_.Mount.Given()) {
        // INDI longitudes run east from 0 to 360.
        double east = sky_.Site.Longitude < 0 ? sky_.Site.Longitude + 360 : sky_.Site.Longitude;
        // Sent without waiting for an answer, unlike the data file below. A longitude of -70.5
        // goes out as 289.5.
        LinkOf(plan_.Mount)
            ->SetNumbers(plan_.Mount.Device, "GEOGRAPHIC_COORD",
                         {{"LAT", sky_.Site.Latitude}, {"LONG", east}, {"ELEV", sky_.Site.Height}});
        // The photometer follows the mount: its readings say where it pointed.
        LinkOf(plan_.Photometer)
            ->SetTexts(plan_.Photometer.Device, "ACTIVE_DEVICES", {{"ACTIVE_TELESCOPE", plan_.Mount.Device}});
    }
    std::vector<std::pair<std::string, std::string>> file{{"FILE", plan_.DataFile}};
    if (!plan_.Observer.empty()) file.emplace_back("OBSERVER", plan_.Observer);
    // Read before the texts are sent, or a quick answer would already be in the count and WaitDone
    // would wait for another.
    unsigned long before = Updates(plan_.Photometer, "PMX_DATA_FILE");
    LinkOf(plan_.Photometer)->SetTexts(plan_.Photometer.Device, "PMX_DATA_FILE", file);
    return WaitDone(plan_.Photometer, "PMX_DATA_FILE", before, ConnectSeconds, why);
}

void IndiObservatory::Stop() {
    // The connections close, but no device is told to disconnect, park or shut.
    for (auto& [key, link] : links_) link->Close();
    links_.clear();
}

bool IndiObservatory::Slew(const astro::Equatorial& apparent, std::string& why) {
    if (!plan_.Mount.Given()) return true;    // the telescope is pointed by hand
    IndiLink* link = LinkOf(plan_.Mount);
    const std::string& mount = plan_.Mount.Device;
    // ON_COORD_SET decides what the mount does with the next coordinates, so TRACK must be set
    // before they are sent: go there and keep following.
    if (!SwitchAndWait(plan_.Mount, "ON_COORD_SET", "TRACK", 10, why)) return false;
    double off = 0;
    for (int attempt = 0; attempt < SlewTries; ++attempt) {
        unsigned long before = Updates(plan_.Mount, "EQUATORIAL_EOD_COORD");
        // Each try sends the same target; what changes is where the mount starts from, so a second
        // try has only the small remainder to cover.
        link->SetNumbers(mount, "EQUATORIAL_EOD_COORD", {{"RA", apparent.RaHours}, {"DEC", apparent.DecDegrees}});
        // The mount answers Busy while it moves and Ok when it tracks there.
        bool moving = link->WaitUntil(
            [&] {
                auto p = link->Property(mount, "EQUATORIAL_EOD_COORD");
                return p && p->Updates > before && p->State != PropertyState::Ok;
            },
            5);
        (void)moving;   // a short move may be over before its Busy is seen
        // The wait above matters here: without it the Ok left from before the command would end
        // this one at once, with the mount still at its old place.
        bool done = link->WaitUntil(
            [&] {
                auto p = link->Property(mount, "EQUATORIAL_EOD_COORD");
                return p && p->State != PropertyState::Busy;
            },
            SlewSeconds);
        auto p = link->Property(mount, "EQUATORIAL_EOD_COORD");
        if (!done || !p || p->State == PropertyState::Alert) {
            why = Refusal(plan_.Mount, done ? "the mount refused the slew" : "the slew did not end");
            return false;
        }
        // Measured from the place the mount reports, not from its Ok. Stopping 180" short leads to
        // another try; 3" is within the tolerance and ends the slew.
        off = astro::SeparationArcsec({p->Numbers["RA"], p->Numbers["DEC"]}, apparent);
        if (off <= PointingToleranceArcsec) return true;
    }
    // `off` is the distance after the last try.
    why = "the mount stays " + Arcsec(off) + " from the target";
    return false;
}

bool IndiObservatory::Park(std::string& why) {
    if (!plan_.Mount.Given()) return true;
    // A mount already parked answers through SwitchAndWait's early return, and no command is sent.
    return SwitchAndWait(plan_.Mount, "TELESCOPE_PARK", "PARK", SlewSeconds, why);
}

bool IndiObservatory::Unpark(std::string& why) {
    if (!plan_.Mount.Given()) return true;
    return SwitchAndWait(plan_.Mount, "TELESCOPE_PARK", "UNPARK", SlewSeconds, why);
}

bool IndiObservatory::OpenDome(std::string& why) {
    if (!plan_.Dome.Given()) return true;
    // The shutter must report Ok with this element on; an Ok that comes before it has moved is not
    // enough.
    return SwitchAndWait(plan_.Dome, "DOME_SHUTTER", "SHUTTER_OPEN", DomeSeconds, why);
}

bool IndiObservatory::CloseDome(std::string& why) {
    if (!plan_.Dome.Given()) return true;
    return SwitchAndWait(plan_.Dome, "DOME_SHUTTER", "SHUTTER_CLOSE", DomeSeconds, why);
}

// No value means observing may go on. A lost server or a station without a status counts as
// unsafe, since nothing then vouches for the weather.
std::optional<std::string> IndiObservatory::WeatherUnsafe() {
    if (!plan_.Weather.Given()) return std::nullopt;
    IndiLink* link = LinkOf(plan_.Weather);
    if (link->Lost()) return "the weather station's server is gone";
    auto status = link->Property(plan_.Weather.Device, "WEATHER_STATUS");
    if (!status) return "the weather station tells nothing";
    // Only Alert stops the night; a status of Busy, the usual INDI warning, does not.
    if (status->State != PropertyState::Alert) return std::nullopt;
    std::string alerts;
    // Names the lights in alert: two of them, A and B, give "alert (A, B)"; with none the brackets
    // are left out.
    for (const auto& [name, state] : status->Lights)
        if (state == PropertyState::Alert) alerts += (alerts.empty() ? "" : ", ") + name;
    return plan_.Weather.Device + " alert" + (alerts.empty() ? "" : " (" + alerts + ")");
}

bool IndiObservatory::SetObject(std::string_view recordAs, std::string& why) {
    unsigned long before = Updates(plan_.Photometer, "OBJECT");
    LinkOf(plan_.Photometer)->SetTexts(plan_.Photometer.Device, "OBJECT", {{"OBJECT_NAME", std::string(recordAs)}});
    return WaitDone(plan_.Photometer, "OBJECT", before, 30, why);
}

// The letter must be a capital, as only the wheel's names are turned into capitals before they are
// compared. The wheel is left alone when it already stands at the slot.
bool IndiObservatory::SelectFilter(char letter, std::string& why) {
    IndiLink* link = LinkOf(plan_.Photometer);
    const std::string& device = plan_.Photometer.Device;
    auto names = link->Property(device, "FILTER_NAME");
    int slot = 0;
    if (names) {
        // The position whose name is the letter, else the first that begins with it.
        for (int exact = 1; exact >= 0 && !slot; --exact)
            for (const auto& [element, text] : names->Texts) {
                if (element.rfind("FILTER_SLOT_NAME_", 0) != 0 || text.empty()) continue;
                // With "Blue" in slot 1 and "B" in slot 2, the letter B takes slot 2 in the exact
                // round; the round by first letter, which would give 1, runs only when the exact
                // one found nothing.
                bool fits = exact ? text.size() == 1 && std::toupper(static_cast<unsigned char>(text[0])) == letter
                                  : std::toupper(static_cast<unsigned char>(text[0])) == letter;
                if (fits) {
                    // 17 is the length of "FILTER_SLOT_NAME_", so "FILTER_SLOT_NAME_3" gives 3.
                    int n = std::atoi(element.c_str() + 17);
                    // The lowest fitting slot wins, whatever order the elements come in; as text,
                    // 10 would sort before 3.
                    if (!slot || n < slot) slot = n;
                }
            }
    }
    // Slots count from 1, so 0 stands for none found.
    if (!slot) {
        why = "no filter " + std::string(1, letter) + " in the wheel";
        return false;
    }
    auto now = link->Property(device, "FILTER_SLOT");
    if (now && now->State == PropertyState::Ok && std::lround(now->Numbers["FILTER_SLOT_VALUE"]) == slot) return true;
    unsigned long before = Updates(plan_.Photometer, "FILTER_SLOT");
    link->SetNumbers(device, "FILTER_SLOT", {{"FILTER_SLOT_VALUE", static_cast<double>(slot)}});
    return WaitDone(plan_.Photometer, "FILTER_SLOT", before, 60, why);
}

bool IndiObservatory::TakeReading(double seconds, std::string& why) {
    unsigned long before = Updates(plan_.Photometer, "PMX_INTEGRATION");
    LinkOf(plan_.Photometer)
        ->SetNumbers(plan_.Photometer.Device, "PMX_INTEGRATION", {{"INTEGRATION_SECONDS", seconds}});
    // Busy while the gate is open, Ok when the line is in the data file.
    IndiLink* link = LinkOf(plan_.Photometer);
    link->WaitUntil(
        [&] {
            auto p = link->Property(plan_.Photometer.Device, "PMX_INTEGRATION");
            return p && p->Updates > before;
        },
        10);
    before = Updates(plan_.Photometer, "PMX_INTEGRATION") - 1;
    // The limit grows with the integration: a reading of 10 s has 70 s to end.
    return WaitDone(plan_.Photometer, "PMX_INTEGRATION", before, seconds + 60, why);
}

}  // namespace robot
