#include "marquel/list_file.h"

#include "marquel/toolkit.h"
#include "platform/files.h"
#include "formats/olist_entry.h"

namespace marquel {

namespace {
// The list as it stands: the title line, the column titles and every entry.
std::string ListText(const Marquel& m) {
    std::string text = "FILE=" + m.listFileName + std::string(platform::OListTitleTail) + "\r\n" +
                       std::string(platform::OListColumnTitles) + "\r\n";
    for (const std::string& entry : m.entries) text += entry + "\r\n";
    return text;
}

// The whole list replaces the file, synced: the file holds whole entries
// only, and a failed write leaves it as the last block left it.
int WriteList(Marquel& m) { return m.io.files.ReplaceWhole(m.listFileName, ListText(m)); }

// The next file starts with the screen cleared.
void ReportWriteError(Marquel& m) {
    platform::Screen& s = m.io.screen;
    s.ResetScrollBand();
    s.SetColour(White, Black);
    WriteText(m, WriteErrorText, true);
    WaitForKey(m);
    s.Clear();
}
}  // namespace

void OpenListFile(Marquel& m) {
    for (;;) {
        std::string name = LineInput(m, "OList File Name:  ");
        m.listFileName = name.empty() ? std::string(DefaultListName) : name;
        WriteText(m, "File " + m.listFileName + " opened.", true);
        if (WriteList(m) == platform::FileError::None) return;
        ReportWriteError(m);
    }
}

void WriteBlock(Marquel& m) {
    for (std::size_t i = 0; i < m.objects.size(); ++i) {
        for (char filter : m.filterSequence) {
            m.entries.push_back(platform::OListEntryLine(m.catalogs[i], m.objects[i], filter));
        }
    }
    if (WriteList(m) != platform::FileError::None) {
        ReportWriteError(m);
        OpenListFile(m);   // writes everything, this block included
    }
}

}  // namespace marquel
