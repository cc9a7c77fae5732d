// The OList file being written: created anew under the name as typed, with
// its title line and column titles, then the entries block by block. Every
// line written is on the disk before the dialogue goes on.
#pragma once

#include "marquel/marquel.h"

namespace marquel {

inline constexpr const char* DefaultListName = "DEFAULT.OLS";
inline constexpr const char* WriteErrorText = "Error writing to file.  Press any key to continue...";

// Asks "OList File Name:  ", creates the file and writes the title lines and
// every entry of m.entries. On a failure it reports it, waits for a key,
// clears the screen and asks again, until the list is on the disk.
void OpenListFile(Marquel& m);

// Writes the current block's entries (each object in entry order, one entry
// per filter letter) and keeps them in m.entries. A failed write is
// reported and the whole list goes to a file the observer names anew.
void WriteBlock(Marquel& m);

// Closes the list file; a failure moves the list to another file as above.
void CloseListFile(Marquel& m);

}  // namespace marquel
