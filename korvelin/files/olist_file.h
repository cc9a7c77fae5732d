// FILEOUT: the OList reader.
#pragma once

#include <string>

#include "korvelin/context/korvelin.h"

namespace korvelin {

struct OListEntry {
    std::string Object;   // 10 characters
    std::string Catalog;  // 1 character, upper case
    std::string Filter;   // the last character of the rest of the line, or empty
    bool Ended = false;   // the file ended inside the entry
};

void OpenOList(Korvelin& k);
void RequireOList(Korvelin& k);
// Before a run: an open list whose file has changed since it was opened (an
// edit while the run was halted) is never read on as a mix of old and new;
// it is read again from its first entry, and the observer is told. True
// when it had changed (the list is closed when it can no longer be read).
bool RestartChangedOList(Korvelin& k);
bool AtEndOfOList(Korvelin& k);
OListEntry ReadOListEntry(Korvelin& k);
// The entries of a list, read as the run reads them, on a channel of its own.
int CountOListEntries(Korvelin& k, const std::string& name);
void CloseOList(Korvelin& k);

}  // namespace korvelin
