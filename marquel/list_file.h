// The OList file being written: named as typed, with its title line and
// column titles, then the entries block by block. After each block the whole
// list so far replaces the file, so the file is always a whole list.
#pragma once

#include "marquel/marquel.h"

namespace marquel {

inline constexpr const char* DefaultListName = "DEFAULT.OLS";
inline constexpr const char* WriteErrorText = "Error writing to file.  Press any key to continue...";

// Asks "OList File Name:  " and writes the title lines and every entry of
// m.entries under that name. On a failure it reports it, waits for a key,
// clears the screen and asks again, until the list is on the disk.
void OpenListFile(Marquel& m);

// Adds the current block's entries (each object in entry order, one entry
// per filter letter) to m.entries and writes the list. A failed write is
// reported and the whole list goes to a file the observer names anew.
void WriteBlock(Marquel& m);

}  // namespace marquel
