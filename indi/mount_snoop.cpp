/*
 * Keeps the last known place of one named mount, fed by INDI messages. Init sets up the property,
 * SetMount or Start subscribes to the mount's coordinates, and Snooped turns each matching message
 * into a J2000 pointing that Pointing hands out. Init has to come first, because the others work
 * on the property it fills.
 */
#include "indi/mount_snoop.h"

#include <chrono>
#include <cstring>
#include <cstdlib>

#include <indidevapi.h>
#include <indidriver.h>

#include "astro/apparent.h"

namespace pmx_indi {

// The property keeps a pointer to text_, so this object must stay where it is once Init has run.
void MountSnoop::Init(const char* device, const char* group) {
    IUFillText(&text_[0], "ACTIVE_TELESCOPE", "Mount", "");
    IUFillTextVector(&property_, text_, 1, device, "ACTIVE_DEVICES", "Snoop devices", group, IP_RW, 60, IPS_IDLE);
}

std::string MountSnoop::Mount() const { return text_[0].text ? text_[0].text : ""; }

void MountSnoop::Start() {
    // Cleared before subscribing, so the place of the former mount is not given out as that of the
    // new one.
    pointing_.reset();
    if (!Mount().empty()) IDSnoopDevice(Mount().c_str(), "EQUATORIAL_EOD_COORD");
}

void MountSnoop::SetMount(char* texts[], char* names[], int n) {
    IUUpdateText(&property_, texts, names, n);
    property_.s = IPS_OK;
    Start();
    if (Mount().empty()) IDSetText(&property_, "No mount is followed: readings count the object by its name.");
    else IDSetText(&property_, "Following the mount %s.", Mount().c_str());
}

namespace {

// The system's time as a Julian Date (UTC): precession and nutation move a
// place by a thousandth of an arcsecond in a second, so this is ample.
double NowJd() {
    using namespace std::chrono;
    // 2440587.5 is the Julian Date of the Unix epoch: 43200 seconds later gives 2440588.0.
    return 2440587.5 + duration<double>(system_clock::now().time_since_epoch()).count() / 86400.0;
}

}  // namespace

bool MountSnoop::Snooped(XMLEle* root) {
    const char* device = findXMLAttValu(root, "device");
    const char* name = findXMLAttValu(root, "name");
    // The device name is compared too, so a message still arriving from a mount followed earlier
    // is ignored.
    if (Mount().empty() || !device || !name || std::strcmp(device, Mount().c_str()) != 0 ||
        std::strcmp(name, "EQUATORIAL_EOD_COORD") != 0)
        return false;
    double ra = 0, dec = 0;
    bool haveRa = false, haveDec = false;
    for (XMLEle* e = nextXMLEle(root, 1); e; e = nextXMLEle(root, 0)) {
        const char* element = findXMLAttValu(e, "name");
        if (!element) continue;
        if (std::strcmp(element, "RA") == 0) haveRa = true, ra = std::atof(pcdataXMLEle(e));
        if (std::strcmp(element, "DEC") == 0) haveDec = true, dec = std::atof(pcdataXMLEle(e));
    }
    // With only one coordinate the message is dropped and the last pointing stands, rather than
    // pairing a new value with 0.
    if (!haveRa || !haveDec) return false;
    const char* state = findXMLAttValu(root, "state");
    astro::Equatorial j2000 = astro::J2000OfApparent({ra, dec}, NowJd());
    MountPointing p;
    p.RaHours = j2000.RaHours;
    p.DecDegrees = j2000.DecDegrees;
    // A message without a state counts as not moving.
    p.Moving = state && std::strcmp(state, "Busy") == 0;
    pointing_ = p;
    return true;
}

std::optional<MountPointing> MountSnoop::Pointing() const { return pointing_; }

void MountSnoop::Save(FILE* fp) { IUSaveConfigText(fp, &property_); }

}  // namespace pmx_indi
