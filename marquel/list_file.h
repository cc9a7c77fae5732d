// The OList file being written: named by the rule KORVELIN finds lists by
// (formats/olist_name.h), with its title line and column titles, then the
// entries block by block. After each block the whole list so far replaces
// the file, so the file is always a whole list. An existing list is replaced
// only when the observer says so, and not before the new list holds an entry.
#pragma once

#include "marquel/marquel.h"

namespace marquel {

inline constexpr const char* WriteErrorText = "Error writing to file.  Press any key to continue...";

// Asks "OList File Name:  " until it names a list that may be written: a new
// file, or an existing one the observer agrees to replace. When the observer
// keeps an existing list, the question comes again with a free name beside
// it as its default. A new file gets
// the title lines and every entry of m.Entries at once; a failure there is
// reported, a key waited for, the screen cleared and the name asked again.
void OpenListFile(Marquel& m);

// Adds the current block's entries (each object in entry order, one entry
// per filter letter) to m.Entries and writes the list. A failed write is
// reported and the whole list goes to a file the observer names anew.
void WriteBlock(Marquel& m);

// After END: the name the list was saved under and its entries, or that an
// existing list was left as it was because nothing was entered.
void ReportSavedList(Marquel& m);

}  // namespace marquel
