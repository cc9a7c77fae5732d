#include "marquel/list_file.h"

#include "marquel/toolkit.h"
#include "platform/files.h"
#include "platform/olist_entry.h"

namespace marquel {

namespace {
// One line with its CR LF, on the disk before the call returns.
int WriteLine(Marquel& m, const std::string& line) {
    int error = m.io.files.Write(m.listChannel, line, true);
    if (error == platform::FileError::None) error = m.io.files.Sync(m.listChannel);
    return error;
}

// Creates the file and writes the titles and the list so far.
int CreateList(Marquel& m) {
    m.listChannel = m.io.files.FreeChannel();
    int error = m.io.files.Open(m.listChannel, m.listFileName, platform::FileMode::Output);
    if (error != platform::FileError::None) {
        m.listChannel = 0;
        return error;
    }
    error = WriteLine(m, "FILE=" + m.listFileName + std::string(platform::OListTitleTail));
    if (error == platform::FileError::None) error = WriteLine(m, std::string(platform::OListColumnTitles));
    for (std::size_t i = 0; error == platform::FileError::None && i < m.entries.size(); ++i) {
        error = WriteLine(m, m.entries[i]);
    }
    return error;
}

// The failed file is given up (what reached it stays there); the next one
// starts with the screen cleared.
void ReportWriteError(Marquel& m) {
    if (m.listChannel != 0) m.io.files.Close(m.listChannel);
    m.listChannel = 0;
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
        if (CreateList(m) == platform::FileError::None) return;
        ReportWriteError(m);
    }
}

void WriteBlock(Marquel& m) {
    std::size_t firstNew = m.entries.size();
    for (std::size_t i = 0; i < m.objects.size(); ++i) {
        for (char filter : m.filterSequence) {
            m.entries.push_back(platform::OListEntryLine(m.catalogs[i], m.objects[i], filter));
        }
    }
    for (std::size_t i = firstNew; i < m.entries.size(); ++i) {
        if (WriteLine(m, m.entries[i]) != platform::FileError::None) {
            ReportWriteError(m);
            OpenListFile(m);   // writes everything, this block included
            return;
        }
    }
}

void CloseListFile(Marquel& m) {
    for (;;) {
        int error = m.listChannel != 0 ? m.io.files.Close(m.listChannel) : platform::FileError::None;
        m.listChannel = 0;
        if (error == platform::FileError::None) return;
        ReportWriteError(m);
        OpenListFile(m);
    }
}

}  // namespace marquel
