/*
 * Turns each OList object into a key and moves the mount only when that key differs from the place
 * it last reached. The star list and the clock give the position, the slew is polled until it
 * arrives, and a failure on the way goes through one helper that stores the reason and requests
 * the halt. The last star and the key outlive a single entry, so a run has to begin by forgetting
 * them. The setup command replaces the settings and drops the mount object, which the next slew
 * builds anew.
 */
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

// Clearing PointedAt makes the next attempt slew again, even to the same star. The result is false
// so that callers can return it directly.
bool Halt(Korvelin& k, const std::string& what, const std::string& why) {
    MountState& m = k.MountState;
    m.PointedAt.clear();
    m.HaltReason = what + ": " + why + ".";
    k.State.HaltRequested = true;
    return false;
}

}  // namespace

void ForgetPointing(Korvelin& k) {
    k.MountState.PointedAt.clear();
    k.MountState.LastStar.clear();
    k.MountState.HaltReason.clear();
}

bool SlewForEntry(Korvelin& k, std::string_view object) {
    MountState& m = k.MountState;
    if (!m.Settings.Given()) return true;
    const bool beside = IsSkyName(object);
    // A sky entry leaves LastStar alone, so several in a row stay beside the same star.
    if (!beside) m.LastStar = formats::Trim(object);
    const std::string& star = m.LastStar;
    if (star.empty()) return Halt(k, "No slew for " + formats::Trim(object), "no star before it to stand beside");
    const std::string what = beside ? "Slew to the sky beside " + star : "Slew to " + star;
    // Star "Vega" gives "VEGA" and its sky "VEGA+SKY", so star, sky, star makes three slews, while
    // a repeated entry makes none.
    const std::string key = formats::Upper(star) + (beside ? "+SKY" : "");
    if (key == m.PointedAt) return true;

    std::optional<astro::SkyFile> sky;
    std::string error;
    if (!astro::ReadSkyFile(k.Io.Files, astro::SkyFileName, sky, error)) return Halt(k, what, error);
    if (!sky) return Halt(k, what, "no star list (SKY.CFG)");
    std::optional<double> jd = JulianDateNow(k.Io.Clock);
    if (!jd) return Halt(k, what, "the clock's date cannot be read");
    MountTarget target = TargetFor(*sky, star, beside, m.Settings.SkyOffsetArcsec, *jd);
    if (!target.Ok) return Halt(k, what, target.Why);

    if (!k.Mount) k.Mount = std::make_unique<IndiMount>(m.Settings);
    // Under way the telescope is at neither place; the key is set again only on arrival.
    m.PointedAt.clear();
    std::string why;
    if (!k.Mount->StartSlew(target.Apparent.RaHours, target.Apparent.DecDegrees, why)) return Halt(k, what, why);
    MESSAGE(k, (beside ? "Slewing to the sky beside " + star : "Slewing to " + star) + ".  Press <F10> to halt.");
    for (;;) {
        for (std::string typed = k.Io.Keyboard.ReadKey(); !typed.empty(); typed = k.Io.Keyboard.ReadKey()) {
            if (typed == "\x1b") k.State.HaltRequested = true;
        }
        // Tested before the progress, so a halt wins over an arrival in the same pass.
        if (k.State.HaltRequested) {
            k.Mount->Abort();
            return Halt(k, what, "broken off");
        }
        SlewProgress progress = k.Mount->Progress(why);
        if (progress == SlewProgress::Arrived) break;
        if (progress == SlewProgress::Failed) return Halt(k, what, why);
        platform::Step(k.Io, PollSeconds);
    }
    m.PointedAt = key;
    MESSAGE(k, "Running OList.  Press <F10> to halt.");
    return true;
}

void MountCommand(Korvelin& k) {
    // The answers go into a copy: a refused port or offset leaves the settings, the mount and the
    // file untouched.
    MountSettings s = k.MountState.Settings;
    // An empty answer keeps what the question shows: NONE is the way to say no mount.
    std::string device = formats::Trim(ASKDEFAULT(k, "INDI mount device (NONE: no mount): ", s.Given() ? s.Device : "NONE"));
    s.Device = formats::Upper(device) == "NONE" ? "" : device;
    if (s.Given()) {
        std::string host = formats::Trim(ASKDEFAULT(k, "INDI server host: ", s.Host));
        if (!host.empty()) s.Host = host;
        double port = formats::ReadNumber(ASKDEFAULT(k, "INDI server port: ", std::to_string(s.Port)));
        // Written as a negated test so that a NaN is refused too; 80.5 fails because its floor is
        // 80.
        if (!(port >= 1 && port <= 65535 && port == std::floor(port))) {
            MESSAGE(k, "The port must be a whole number from 1 to 65535.  Mount not changed.");
            return;
        }
        s.Port = static_cast<int>(port);
        char offset[24];
        std::snprintf(offset, sizeof offset, "%g", s.SkyOffsetArcsec);
        double arcsec = formats::ReadNumber(ASKDEFAULT(k, "Sky offset north in declination (arcsec): ", offset));
        if (!(std::fabs(arcsec) <= 3600) || arcsec == 0) {
            MESSAGE(k, "The sky offset must be from -3600 to 3600 arcsec, not 0.  Mount not changed.");
            return;
        }
        s.SkyOffsetArcsec = arcsec;
    }
    k.MountState.Settings = s;
    // The old object was built from the old settings; without it the next slew makes one from the
    // new.
    k.Mount.reset();
    ForgetPointing(k);
    WriteParameterFile(k);
    if (!k.State.ParameterFileProblem.empty()) return;   // its message stands
    MESSAGE(k, s.Given() ? "The mount " + s.Device + " on " + s.Host + ":" + std::to_string(s.Port) +
                               " slews to each new OList object."
                         : "No mount: the telescope is pointed by hand.");
}

}  // namespace korvelin
