#include "platform/platform.h"

namespace platform {

void Platform::End(int status) {
    files.CloseAll();
    speaker.Restore();  // a tone left on would outlast the program
    throw ProgramEnd{status};
}

void Platform::EndOnSignal(int signal) {
    files.CloseAll();
    speaker.Restore();
    throw ProgramEnd{128 + signal, signal};
}

}  // namespace platform
