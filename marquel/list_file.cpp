#include "marquel/list_file.h"

#include <filesystem>
#include <string>

#include "marquel/toolkit.h"
#include "platform/files.h"
#include "formats/olist_entry.h"
#include "formats/olist_name.h"

namespace marquel {

namespace {
// The list as it stands: the title line, the column titles and every entry.
std::string ListText(const Marquel& m) {
    std::string text = "FILE=" + m.ListFileName + std::string(formats::OListTitleTail) + "\r\n" +
                       std::string(formats::OListColumnTitles) + "\r\n";
    for (const std::string& entry : m.Entries) text += entry + "\r\n";
    return text;
}

// The whole list replaces the file, synced: the file holds whole entries
// only, and a failed write leaves it as the last block left it.
platform::FileError WriteList(Marquel& m) {
    platform::FileError code = m.Io.Files.ReplaceWhole(m.ListFileName, ListText(m));
    if (code == platform::FileError::None) m.ListWritten = true;
    return code;
}

// The next file starts with the screen cleared.
void ReportWriteError(Marquel& m) {
    platform::Screen& s = m.Io.Screen;
    s.ResetScrollBand();
    s.SetColour(White, Black);
    WriteText(m, WriteErrorText, true);
    WaitForKey(m);
    s.Clear();
}

enum class Existing { None, List, Other };

// What is already there under the name (a link is not followed).
Existing LookAt(Marquel& m, const std::string& name) {
    std::error_code failed;
    std::filesystem::file_status status = std::filesystem::symlink_status(m.Io.Files.Resolve(name, true), failed);
    if (failed || status.type() == std::filesystem::file_type::not_found) return Existing::None;
    return status.type() == std::filesystem::file_type::regular ? Existing::List : Existing::Other;
}

// Whether the observer agrees to replace the list there; an empty answer
// keeps it.
bool MayReplace(Marquel& m, const std::string& name) {
    std::string answer = LineInput(m, name + " already exists.  Replace it <Y/[N]>?  ");
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// A name beside a list that is kept, free for the new one: a number after
// the list's own name (NIGHT1.OLS gives NIGHT12.OLS, NIGHT13.OLS, ...);
// empty when none of them is free.
std::string FreeName(Marquel& m, const std::string& taken) {
    std::size_t own = taken.find_last_of("/\\");
    own = own == std::string::npos ? 0 : own + 1;
    std::size_t dot = taken.find('.', own);
    if (dot == std::string::npos) dot = taken.size();
    for (int n = 2; n <= 99; ++n) {
        std::string name = taken.substr(0, dot) + std::to_string(n) + taken.substr(dot);
        if (LookAt(m, name) == Existing::None) return name;
    }
    return {};
}
}  // namespace

void OpenListFile(Marquel& m) {
    std::string offered;   // a free name, after the observer kept an existing list
    for (;;) {
        std::string typed = offered.empty() ? LineInput(m, "OList File Name:  ")
                                            : LineInputDefault(m, "OList File Name [" + offered + "]:  ", offered);
        offered.clear();
        formats::OListName name = formats::OListFileName(typed);
        if (!name.Problem.empty()) {
            WriteText(m, name.Problem, true);
            continue;
        }
        Existing there = LookAt(m, name.File);
        if (there == Existing::Other) {
            WriteText(m, name.File + " is not a plain file: the list cannot go there.", true);
            continue;
        }
        if (there == Existing::List && !MayReplace(m, name.File)) {
            offered = FreeName(m, name.File);
            continue;
        }
        m.ListFileName = name.File;
        m.ListWritten = false;
        WriteText(m, "File " + m.ListFileName + " opened.", true);
        // An existing list stays whole while the new one is still empty.
        if (there == Existing::List && m.Entries.empty()) return;
        if (WriteList(m) == platform::FileError::None) return;
        ReportWriteError(m);
    }
}

void WriteBlock(Marquel& m) {
    for (std::size_t i = 0; i < m.Objects.size(); ++i) {
        for (char filter : m.FilterSequence) {
            m.Entries.push_back(formats::OListEntryLine(m.Catalogs[i], m.Objects[i], filter));
        }
    }
    if (!m.ListWritten && m.Entries.empty()) return;
    if (WriteList(m) != platform::FileError::None) {
        ReportWriteError(m);
        OpenListFile(m);   // writes everything, this block included
    }
}

void ReportSavedList(Marquel& m) {
    if (!m.ListWritten) {
        WriteText(m, "Nothing entered: " + m.ListFileName + " is left as it was.", true);
        return;
    }
    WriteText(m, "OList saved as " + m.ListFileName + " (" + std::to_string(m.Entries.size()) +
                     (m.Entries.size() == 1 ? " entry)." : " entries)."),
              true);
}

}  // namespace marquel
