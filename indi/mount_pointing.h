// Where the mount the driver follows points, in the star list's frame.
#pragma once

namespace pmx_indi {

struct MountPointing {
    double RaHours = 0;      // J2000
    double DecDegrees = 0;
    bool Moving = false;     // the mount was slewing when last heard
};

}  // namespace pmx_indi
