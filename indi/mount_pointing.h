// Where the mount the driver follows points, in the star list's frame.
#pragma once

namespace pmx_indi {

struct MountPointing {
    double raHours = 0;      // J2000
    double decDegrees = 0;
    bool moving = false;     // the mount was slewing when last heard
};

}  // namespace pmx_indi
