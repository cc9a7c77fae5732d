#include "korvelin/control/help_viewer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "korvelin/control/redraw_screen.h"
#include "korvelin/control/startup.h"
#include "korvelin/files/file_errors.h"
#include "korvelin/files/help_check.h"
#include "korvelin/helpfile/help_file.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/screen/time_date.h"
#include "korvelin/tui/display.h"
#include "korvelin/tui/pulldown.h"
#include "platform/shared_files.h"
#include "formats/text.h"

namespace korvelin {

namespace {

constexpr const char* HelpFileName = "KORVELIN.hlp";

struct HelpFile {
    Korvelin& K;
    int Records = 0;   // records in the file; reading past them gives empty lines

    std::string Record(int n) {
        if (n < 1 || n > Records) return {};
        std::string text;
        if (K.Io.Files.ReadRecord(AcquisitionFiles::HelpChannel, n, text) != platform::FileError::None) return {};
        return text;
    }
};

// Without a help file that can be shown the observer is told why in the
// message line, and whatever F1 interrupted goes on.
void NoHelp(Korvelin& k, const std::string& why) {
    k.Io.Files.Close(AcquisitionFiles::HelpChannel);
    MESSAGE(k, "No help: KORVELIN.HLP " + why);
}

// Why the help file did not open, in words that fit the message line.
std::string OpenProblem(Korvelin& k, const std::string& name, platform::FileError code) {
    using E = platform::FileError;
    std::error_code ignored;
    if (std::filesystem::is_directory(k.Io.Files.Resolve(name, true), ignored)) return "is a directory.";
    if (code == E::AccessDenied || code == E::PathFileAccess) return "cannot be read: access denied.";
    std::string_view words = FileErrorMessage(code);
    return "cannot be opened: " + (words.empty() ? "file error " + std::to_string(platform::FileErrorNumber(code)) + "." : std::string(words));
}

// The help file's size and the records up to its first page, looked at
// before anything is drawn.
HelpFileLayout ExamineOpenHelpFile(Korvelin& k, const std::string& name) {
    platform::Files& files = k.Io.Files;
    std::error_code failed;
    std::uintmax_t size = std::filesystem::file_size(files.Resolve(name, true), failed);
    if (failed) return {0, 0, "cannot be read."};
    std::string head;
    int channel = files.FreeChannel();
    platform::FileError code = files.Open(channel, name, platform::FileMode::Input);
    if (code == platform::FileError::None) code = files.ReadChars(channel, static_cast<int>(std::min<std::uintmax_t>(size, HelpHeadBytes)), head);
    files.Close(channel);
    if (code != platform::FileError::None) return {0, 0, OpenProblem(k, name, code)};
    return ExamineHelpFile(head, size);
}

bool Night(const Korvelin& k) { return k.State.NightMode; }

// Writes one page line: "@B>" starts bright text and "<" ends it, any other
// "@" shows as it is. A line that is "@EO" and nothing else marks the end
// of the help (atEnd); inside a line of text "@EO" is text.
void ShowPageLine(Korvelin& k, int window, const std::string& text, bool& atEnd) {
    if (formats::TrimRight(text) == "@EO") {
        atEnd = true;
        return;
    }
    enum { Normal, Marker, Bright } mode = Normal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (mode == Normal && c == '@') mode = Marker;
        if (mode == Marker) {
            std::string next = text.substr(i + 1, 2);
            if (next == "B>") {
                mode = Bright;
                i += 2;
                continue;
            }
            mode = Normal;
            WPRINT(k, window, std::string(1, c));
        } else if (mode == Normal) {
            WPRINT(k, window, std::string(1, c));
        } else if (c == '<') {
            mode = Normal;
        } else {
            WPRINTHI(k, window, std::string(1, c));
        }
    }
}

// Blanks a page line over the whole width of the window, so nothing of the
// page before stays beside a shorter line.
void ClearPageLine(Korvelin& k, int window, int line) {
    const WindowSlot& w = k.Windows.Slot[static_cast<std::size_t>(window)];
    WLOCATE(k, window, 1, line);
    WPRINT(k, window, std::string(static_cast<std::size_t>(std::max(w.Right - w.Left - 1, 0)), ' '));
}

// The topic list over the page; returns with the record before the next
// page and the blank-line count set for the page to show next.
void TopicList(Korvelin& k, HelpFile& help, int firstPage, int& record, int& blankLines, bool& atEnd) {
    platform::Screen& screen = k.Io.Screen;
    WFRAME(k, 10, 3, 42, firstPage + 3, 0);
    screen.SetColour(Night(k) ? 4 : 7, 0);
    screen.Locate(3, 15);
    screen.Write(" Help Topics ");
    screen.SetColour(Night(k) ? 12 : 15, 0);
    for (int i = 1; i < firstPage; ++i) {
        std::string topic = help.Record(i);
        std::size_t open = topic.find('>');
        std::size_t close = topic.find('<');
        std::string title;
        if (open != std::string::npos && close != std::string::npos && close > open) {
            title = topic.substr(open + 1, close - open - 1);
        }
        screen.Locate(i + 3, 12);
        screen.Write(formats::IntegerText(i) + ". " + title);
    }
    std::string key = WaitKey(k);
    int chosen = key.size() == 1 && std::isdigit(static_cast<unsigned char>(key[0])) ? key[0] - '0' : 0;
    if (chosen > 0 && chosen < firstPage) {
        std::string topic = help.Record(chosen);
        std::size_t dot = topic.find('.');
        int jump = dot == std::string::npos ? 0 : static_cast<int>(formats::ReadNumber(topic.substr(dot + 1)));
        record = jump + firstPage - chosen - 1;
        atEnd = false;
    } else {
        if (atEnd) --blankLines;
        record -= HelpPageLines - blankLines;
        atEnd = false;
    }
}

}  // namespace

void HELPVIEW(Korvelin& k) {
    platform::Files& files = k.Io.Files;
    const int channel = AcquisitionFiles::HelpChannel;
    // The observing directory's own help file first, then the installed one.
    std::string name = HelpFileName;
    platform::FileError opened = files.Open(channel, name, platform::FileMode::Random, HelpRecordLength);
    auto missing = [](platform::FileError code) {
        return code == platform::FileError::NotFound || code == platform::FileError::PathNotFound;
    };
    if (missing(opened)) {
        std::string installed = platform::FindSharedFile(HelpFileName, k.SharedDirectories).string();
        if (!installed.empty()) {
            name = installed;
            opened = files.Open(channel, name, platform::FileMode::Random, HelpRecordLength);
        }
    }
    if (missing(opened)) {
        NoHelp(k, "is not in the observing directory, nor installed.");
        return;
    }
    if (opened != platform::FileError::None) {
        NoHelp(k, OpenProblem(k, name, opened));
        return;
    }
    // The pages begin at the first record starting with "@T>"; the records
    // before it are the topics.
    HelpFileLayout layout = ExamineOpenHelpFile(k, name);
    if (!layout.Problem.empty()) {
        NoHelp(k, layout.Problem);
        return;
    }
    HelpFile help{k};
    help.Records = layout.Records;
    const int firstPage = layout.PagesFrom;

    MOUSEX(k, 2, 0, 0, 0);

    int background = 0, foreground = 7;
    int window = WOPEN(k, 1, 2, 80, 17, background, foreground, "Help on KORVELIN.EXE");
    platform::Screen& screen = k.Io.Screen;
    screen.SetColour(Night(k) ? 4 : 7, 0);
    screen.Locate(17, 20);
    screen.Write(std::string(1, static_cast<char>(0xB5)) + " <B>ack page      <F>orward page     <Q>uit " +
                 std::string(1, static_cast<char>(0xC6)));

    // record: the last record shown; row: the page row written last;
    // blankLines: rows blanked below the end of the help on this page.
    int record = firstPage - 1, row = 0, blankLines = 0;
    bool atEnd = false;
    for (;;) {
        // Fill a page of 13 lines.
        do {
            blankLines = 0;
            ++record;
            std::string text = help.Record(record);
            ++row;
            ClearPageLine(k, window, row);
            WLOCATE(k, window, 1, row);
            WPRINT(k, window, " ");
            ShowPageLine(k, window, text, atEnd);
            if (atEnd && row < 14) {
                while (row < 14) {
                    ClearPageLine(k, window, row);
                    ++row;
                    ++blankLines;
                }
            }
        } while (row <= 12);

        row = 0;
        std::string key = WaitKey(k);
        char c = key.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))) : '\0';
        if (c == 'Q' || c == 27) break;
        if (c == 'B') {
            // Back over the records of this page and the 13 of the one
            // before it. The page that met the end marker read the marker's
            // record and blanked the rest: 14 - blankLines records. Never back
            // into the topic records: they are no page lines.
            record -= HelpPageLines + (atEnd ? HelpPageLines + 1 - blankLines : HelpPageLines);
            if (record < firstPage - 1) record = firstPage - 1;
            atEnd = false;
        } else if (c == 'F') {
            if (atEnd) {
                record -= 14 - blankLines;
                atEnd = false;
            }
        } else if (c == 'T') {
            TopicList(k, help, firstPage, record, blankLines, atEnd);
        } else {
            if (atEnd) --blankLines;
            record -= HelpPageLines - blankLines;
            atEnd = false;
        }
    }

    files.Close(channel);
    RedrawScreen(k);
}

void ABOUTBOX(Korvelin& k) {
    MOUSEX(k, 2, 0, 0, 0);
    int background = 0, foreground = 7;
    int window = WOPEN(k, 10, 2, 70, 17, background, foreground, "About KORVELIN.EXE");
    struct Line {
        int Column, Row;
        const char* Text;
        bool Bright;
    };
    static const Line lines[] = {
        {25, 2, "KORVELIN.EXE", true},
        {27, 3, "v2.00", true},
        {14, 4, "intended for use with instruments", false},
        {14, 5, "PMX-3, PMX-3A, PMX-5, or PMX-5A.", false},
        {25, 7, "KORVELIN project", true},
        {22, 8, "Observatory software", false},
        {22, 9, "free for every observer", false},
        {27, 10, "worldwide", false},
        {10, 11, "Telephone and fax: none; ask at your observatory", false},
        {18, 12, "Mail: the project's issue tracker", false},
        {14, 13, "Web: the project's source repository", false},
    };
    for (const Line& line : lines) {
        WLOCATE(k, window, line.Column, line.Row);
        if (line.Bright) {
            WPRINTHI(k, window, line.Text);
        } else {
            WPRINT(k, window, line.Text);
        }
    }
    WaitKey(k);
    RedrawScreen(k);
}

}  // namespace korvelin
