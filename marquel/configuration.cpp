/*
 * Chooses the filter system from the first line of the configuration file that is not a comment. A
 * file that cannot be opened, an unknown first letter or an end without such a line leads to
 * CriticalError.
 */
#include "marquel/configuration.h"

#include <cctype>

#include "marquel/toolkit.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace marquel {

void ReadConfiguration(Marquel& m) {
    platform::Files& files = m.Io.Files;
    m.FilterSystem = FilterSystem::Unset;
    int channel = files.FreeChannel();
    if (files.Open(channel, ConfigurationFile, platform::FileMode::Input) != platform::FileError::None) {
        CriticalError(m, "MARQUEL.CFG cannot be opened.\r"
                         " It must be in the observing directory and hold a line JOHNSON or STANDARD.");
    }
    std::string line;
    bool decided = false;
    while (!decided && !files.AtEnd(channel)) {
        // A read error leaves the loop undecided and so ends in the same message as a file without
        // a deciding line.
        if (files.ReadLine(channel, line) != platform::FileError::None) break;
        // Only a "*" in the first column marks a comment. An empty line is not skipped: it yields
        // '\0' and is reported as invalid.
        if (!line.empty() && line[0] == '*') continue;
        char first = line.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        if (first == 'J') {
            m.FilterSystem = FilterSystem::Johnson;
        } else if (first == 'S') {
            m.FilterSystem = FilterSystem::Standard;
        } else {
            // Cut to one row, so that a long line cannot push the heading off the screen.
            CriticalError(m, "Invalid line in MARQUEL.CFG \r" + line.substr(0, platform::Screen::Columns) +
                                 "\r should be JOHNSON or STANDARD.");
        }
        decided = true;
    }
    files.Close(channel);
    if (!decided) {
        CriticalError(m, "MARQUEL.CFG ends before its deciding line.\r"
                         " After its * comment lines it must hold a line JOHNSON or STANDARD.");
    }
}

}  // namespace marquel
