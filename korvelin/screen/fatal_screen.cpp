// The plain screens that end the program.
#include "korvelin/screen/fatal_screen.h"

namespace korvelin {

void EndOnPlainScreen(Korvelin& k, std::initializer_list<std::string_view> lines, int status) {
    k.io.keyboard.TrapOn(platform::Trap::F1, false);
    k.io.keyboard.TrapOn(platform::Trap::F10, false);
    k.io.screen.ResetDisplay();
    k.io.screen.SetColour(7, 0);
    k.io.screen.Clear();
    for (std::string_view line : lines) k.io.screen.Write(line, true);
    k.io.End(status);
}

void FatalError(Korvelin& k, std::string_view message) {
    EndOnPlainScreen(k, {"Fatal error in execution:", message, "", ""}, ExitStatus::Fatal);
}

}  // namespace korvelin
