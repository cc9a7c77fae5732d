#include "korvelin/control/mount_slew.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "korvelin/control/parameter_file.h"
#include "korvelin/lines/record_fields.h"
#include "korvelin/mount/indi_mount.h"
#include "korvelin/mount/mount_target.h"
#include "korvelin/screen/message_line.h"
#include "astro/sky_file.h"
#include "platform/step.h"
#include "formats/text.h"

namespace korvelin {

namespace {

// How often the slew is looked at while the screen is kept.
constexpr double PollSeconds = 0.1;

bool Halt(Korvelin& k, const std::string& what, const std::string& why) {
    MountState& m = k.mountState;
    m.pointedAt.clear();
    m.haltReason = what + ": " + why + ".";
    k.state.HaltRequested = true;
    return false;
}

}  // namespace

void ForgetPointing(Korvelin& k) {
    k.mountState.pointedAt.clear();
    k.mountState.lastStar.clear();
    k.mountState.haltReason.clear();
}

bool SlewForEntry(Korvelin& k, std::string_view object) {
    MountState& m = k.mountState;
    if (!m.settings.Given()) return true;
    const bool beside = IsSkyName(object);
    if (!beside) m.lastStar = formats::Trim(object);
    const std::string& star = m.lastStar;
    if (star.empty()) return Halt(k, "No slew for " + formats::Trim(object), "no star before it to stand beside");
    const std::string what = beside ? "Slew to the sky beside " + star : "Slew to " + star;
    const std::string key = formats::Upper(star) + (beside ? "+SKY" : "");
    if (key == m.pointedAt) return true;

    std::optional<astro::SkyFile> sky;
    std::string error;
    if (!astro::ReadSkyFile(k.io.files, astro::SkyFileName, sky, error)) return Halt(k, what, error);
    if (!sky) return Halt(k, what, "no star list (SKY.CFG)");
    std::optional<double> jd = JulianDateNow(k.io.clock);
    if (!jd) return Halt(k, what, "the clock's date cannot be read");
    MountTarget target = TargetFor(*sky, star, beside, m.settings.skyOffsetArcsec, *jd);
    if (!target.ok) return Halt(k, what, target.why);

    if (!k.mount) k.mount = std::make_unique<IndiMount>(m.settings);
    m.pointedAt.clear();
    std::string why;
    if (!k.mount->StartSlew(target.apparent.raHours, target.apparent.decDegrees, why)) return Halt(k, what, why);
    MESSAGE(k, (beside ? "Slewing to the sky beside " + star : "Slewing to " + star) + ".  Press <F10> to halt.");
    for (;;) {
        for (std::string typed = k.io.keyboard.ReadKey(); !typed.empty(); typed = k.io.keyboard.ReadKey()) {
            if (typed == "\x1b") k.state.HaltRequested = true;
        }
        if (k.state.HaltRequested) {
            k.mount->Abort();
            return Halt(k, what, "broken off");
        }
        SlewProgress progress = k.mount->Progress(why);
        if (progress == SlewProgress::Arrived) break;
        if (progress == SlewProgress::Failed) return Halt(k, what, why);
        platform::Step(k.io, PollSeconds);
    }
    m.pointedAt = key;
    MESSAGE(k, "Running OList.  Press <F10> to halt.");
    return true;
}

void MountCommand(Korvelin& k) {
    MountSettings s = k.mountState.settings;
    // An empty answer keeps what the question shows: NONE is the way to say no mount.
    std::string device = formats::Trim(ASKDEFAULT(k, "INDI mount device (NONE: no mount): ", s.Given() ? s.device : "NONE"));
    s.device = formats::Upper(device) == "NONE" ? "" : device;
    if (s.Given()) {
        std::string host = formats::Trim(ASKDEFAULT(k, "INDI server host: ", s.host));
        if (!host.empty()) s.host = host;
        double port = formats::ReadNumber(ASKDEFAULT(k, "INDI server port: ", std::to_string(s.port)));
        if (!(port >= 1 && port <= 65535 && port == std::floor(port))) {
            MESSAGE(k, "The port must be a whole number from 1 to 65535.  Mount not changed.");
            return;
        }
        s.port = static_cast<int>(port);
        char offset[24];
        std::snprintf(offset, sizeof offset, "%g", s.skyOffsetArcsec);
        double arcsec = formats::ReadNumber(ASKDEFAULT(k, "Sky offset north in declination (arcsec): ", offset));
        if (!(std::fabs(arcsec) <= 3600) || arcsec == 0) {
            MESSAGE(k, "The sky offset must be from -3600 to 3600 arcsec, not 0.  Mount not changed.");
            return;
        }
        s.skyOffsetArcsec = arcsec;
    }
    k.mountState.settings = s;
    k.mount.reset();
    ForgetPointing(k);
    WriteParameterFile(k);
    if (!k.state.ParameterFileProblem.empty()) return;   // its message stands
    MESSAGE(k, s.Given() ? "The mount " + s.device + " on " + s.host + ":" + std::to_string(s.port) +
                               " slews to each new OList object."
                         : "No mount: the telescope is pointed by hand.");
}

}  // namespace korvelin
