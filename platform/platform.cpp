#include "platform/platform.h"

namespace platform {

void Platform::End(int status) {
    Files.CloseAll();
    Speaker.Restore();  // a tone left on would outlast the program
    throw ProgramEnd{status};
}

void Platform::EndOnSignal(int signal) {
    Files.CloseAll();
    Speaker.Restore();
    throw ProgramEnd{128 + signal, signal};
}

}  // namespace platform
