// Following a mount, as INDI cameras do: ACTIVE_DEVICES names the mount
// (ACTIVE_TELESCOPE, set by a client and saved with the configuration), and
// the driver snoops its EQUATORIAL_EOD_COORD through indiserver. The
// mount's apparent place of the date is brought back to J2000, where the
// star list stands. With no mount named, nothing is snooped and readings
// are as they always were.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include <indiapi.h>
#include <lilxml.h>

#include "indi/mount_pointing.h"

namespace pmx_indi {

class MountSnoop {
public:
    void Init(const char* device, const char* group);
    ITextVectorProperty& Property() { return property_; }
    // A client names the mount: snooping starts on it (or stops, for "").
    void SetMount(char* texts[], char* names[], int n);
    // Starts snooping the mount named (after the configuration is loaded).
    void Start();
    std::string Mount() const;
    // A snooped message; true when it was the mount's coordinates.
    bool Snooped(XMLEle* root);
    // The mount's pointing as last heard; nothing without a mount or before
    // it has said where it points.
    std::optional<MountPointing> Pointing() const;
    void Save(FILE* fp);

private:
    IText text_[1]{};
    ITextVectorProperty property_{};
    std::optional<MountPointing> pointing_;
};

}  // namespace pmx_indi
