// The plain screens that end the program.
#include "korvelin/screen/fatal_screen.h"

namespace korvelin {

void EndOnPlainScreen(Korvelin& k, std::initializer_list<std::string_view> lines, int status) {
    // The help viewer behind F1 rebuilds the whole screen, so its trap goes off before the last
    // lines are drawn.
    k.Io.Keyboard.TrapOn(platform::Trap::F1, false);
    k.Io.Keyboard.TrapOn(platform::Trap::F10, false);
    k.Io.Screen.ResetDisplay();
    k.Io.Screen.SetColour(7, 0);
    k.Io.Screen.Clear();
    for (std::string_view line : lines) k.Io.Screen.Write(line, true);
    // The function is declared [[noreturn]], so End must not come back here.
    k.Io.End(status);
}

void FatalError(Korvelin& k, std::string_view message) {
    EndOnPlainScreen(k, {"Fatal error in execution:", message, "", ""}, ExitStatus::Fatal);
}

}  // namespace korvelin
