// What the terminal console asks of the terminal and its surroundings: the
// locale's character set, the kitty keyboard protocol, the Linux console,
// and the cursor position that ends the mouse's last reports.
#pragma once

namespace platform::terminal {

bool LocaleIsUtf8();

}  // namespace platform::terminal
