#include "platform/platform.h"

namespace platform {

void Platform::End(int status) {
    files.CloseAll();
    speaker.Restore();  // a tone left on would outlast the program
    throw ProgramEnd{status};
}

}  // namespace platform
