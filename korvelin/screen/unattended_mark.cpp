/*
 * Hands the status window, mark text and UnattendedOList flag to the shared DrawFrameMark.
 */
#include "korvelin/screen/unattended_mark.h"

#include "korvelin/screen/frame_mark.h"

namespace korvelin {

void DrawUnattendedMark(Korvelin& k) {
    DrawFrameMark(k, k.State.StatusWindow, " UNATTENDED OLIST ", k.State.UnattendedOList);
}

}  // namespace korvelin
