#include "platform/platform.h"

namespace platform {

void Platform::End(int status) {
    files.CloseAll();
    throw ProgramEnd{status};
}

}  // namespace platform
