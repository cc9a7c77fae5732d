/*
 * Collects the objects of an OList block by block and hands each finished block to WriteBlock. The
 * outer loop runs one block at a time: END returns, while STOP clears the block and asks for a new
 * filter sequence and new stars. The loop asks these only between blocks, so they must be settled
 * before it starts. Within a block, Objects and Catalogs grow and shrink together, one catalog
 * character for each object. Remarks on names wait in m.Notes until the next turn of the prompt
 * shows them, and ListedNames carries the names of written blocks forward for the clash test.
 */
#include "marquel/block_entry.h"

#include <cctype>

#include "marquel/filter_sequence.h"
#include "marquel/list_file.h"
#include "marquel/toolkit.h"
#include "formats/text.h"

namespace marquel {

namespace {
// The prompt scrolls in rows 16 to 25. The Block Status rows lie inside this band, so they move
// with each scroll and have to be drawn again.
constexpr int BandTop = 16;
constexpr int BandBottom = 25;
constexpr int StatusRows = 7;   // rows 17 to 23 of the Block Status window

// The cast keeps toupper within its defined range for characters above 127, and an empty text
// gives '\0', which matches none of the letters tested for.
char FirstUpper(std::string_view text) {
    return text.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

bool IsSkyName(std::string_view name) { return name == "SKY" || name == "SKYNEXT" || name == "SKYLAST"; }

// What an entry of the list holds of a name, and the name itself, without
// the blanks that pad them.
std::string Listed(std::string_view name) { return formats::TrimRight(formats::PadRight(name, EntryNameWidth)); }
// Trailing blanks are dropped first, so a short name padded to the star width does not count as
// cut.
bool IsCut(std::string_view name) { return formats::TrimRight(name).size() > EntryNameWidth; }

// An earlier name, in the written blocks or among the given ones, that the
// list would hold in the same ten characters although it is another name.
std::string Clash(const Marquel& m, std::string_view name, const std::vector<std::string>& block) {
    // The same full name again is no clash, so an object may be repeated. "HD 1234567A" and "HD
    // 1234567B" do clash, as both are listed as "HD 1234567". An empty result means that the name
    // is free.
    const std::string listed = Listed(name), whole = formats::TrimRight(name);
    if (auto it = m.ListedNames.find(listed); it != m.ListedNames.end() && it->second != whole) return it->second;
    for (const std::string& other : block) {
        if (Listed(other) == listed && formats::TrimRight(other) != whole) return formats::TrimRight(other);
    }
    return {};
}

std::string CutNote(std::string_view name) { return "In the list as \"" + Listed(name) + "\" (ten characters)."; }

// Gives two lines to fit rows 10 and 11, which AskStar blanks below its prompt; AskStar adds its
// request to the second.
std::vector<std::string> ClashNote(std::string_view name, const std::string& other) {
    return {"Not added: it would be \"" + Listed(name) + "\" in the list,", "the same as " + other + "."};
}

// The notes stand in the rows below the prompt, left of the Block Status window.
void ShowNotes(Marquel& m, int row) {
    // Stops two columns short of the window's left edge, which leaves one blank column between the
    // notes and the frame.
    const std::size_t width = static_cast<std::size_t>(BlockStatusWindow.Left - 2);
    for (const std::string& note : m.Notes) {
        if (row > platform::Screen::Rows) break;
        m.Io.Screen.Locate(row++, 1);
        m.Io.Screen.Write(note.substr(0, width));
    }
}

// A star name that the list would not tell from another star of the block
// or a name of the list is asked again.
void AskStar(Marquel& m, std::string_view prompt, std::string& star, const std::vector<std::string>& earlier) {
    platform::Screen& s = m.Io.Screen;
    std::vector<std::string> refused;   // why the name typed last was not taken
    for (;;) {
        s.SetColour(White, Black);
        for (int row = 9; row <= 11; ++row) {
            s.Locate(row, 1);
            s.Write(std::string(platform::Screen::Columns, ' '));
        }
        // ShowNotes prints only m.Notes, so the refusal is lent to it for one call. The notes on
        // cut names from earlier stars are put back afterwards, because RunBlock is to show them
        // at its first prompt.
        std::vector<std::string> cuts = std::move(m.Notes);
        m.Notes = std::move(refused);
        ShowNotes(m, 10);
        m.Notes = std::move(cuts);
        s.Locate(9, 1);
        std::string typed = formats::PadRight(LineInput(m, prompt), StarNameWidth);
        std::string other = Clash(m, typed, earlier);
        if (other.empty()) {
            star = typed;
            if (IsCut(star)) {
                m.Notes.push_back(formats::TrimRight(star) + " is \"" + Listed(star) + "\" in the list (ten characters).");
            }
            break;
        }
        refused = ClashNote(typed, other);
        refused.back() += "  Give another name.";
    }
    // The name is stored by now, so drawing the window again makes it appear before the next
    // question.
    ShowCurrentSettings(m);
}

void DrawObjectEntry(Marquel& m) {
    if (m.Differential) {
        const Window& w = DifferentialEntryWindow;
        DrawWindow(m, w, "Object Entry");
        PlaceInWindow(m, w, 1, 5);
        WriteText(m, "At the `Next Object:>' prompt, you may input any of the following:");
        const std::string lines[] = {"V: " + m.VariableStar,
                                     "C: " + m.ComparisonStar,
                                     "K: " + m.CheckStar,
                                     "N: SkyNEXT",
                                     "S: SKY",
                                     "L: SkyLAST",
                                     "FIX: Change the previous object",
                                     "STOP: Terminate current block",
                                     "END: Terminate current OList"};
        int row = 3;
        for (const std::string& line : lines) {
            PlaceInWindow(m, w, row++, 20);
            WriteText(m, line);
        }
    } else {
        const Window& w = OrdinaryEntryWindow;
        DrawWindow(m, w, "Object Entry");
        PlaceInWindow(m, w, 1, 10);
        WriteText(m, "At the `Next Object:>' prompt, you may input a star name");
        PlaceInWindow(m, w, 2, 25);
        WriteText(m, "or any of the following:");
        const char* lines[] = {"N: SkyNEXT",
                               "S: SKY",
                               "L: SkyLAST",
                               "FIX: Change the previous object",
                               "STOP: Terminate current block",
                               "END: Terminate current OList"};
        int row = 4;
        for (const char* line : lines) {
            PlaceInWindow(m, w, row++, 20);
            WriteText(m, line);
        }
    }
}

// The newest object on row 23, older ones above it; names are cut to the
// window's inside so the frame stays whole.
void DrawBlockStatus(Marquel& m) {
    const Window& w = BlockStatusWindow;
    DrawWindow(m, w, "Block Status");
    // Leaves out both frame columns.
    std::size_t width = static_cast<std::size_t>(w.Right - w.Left - 1);
    int shown = 0;
    // Counts i down to 1 and reads i - 1, because an unsigned index cannot go below 0. With nine
    // objects, Objects[8] stands on row 23 and Objects[2] on row 17; the first two are not shown.
    for (std::size_t i = m.Objects.size(); i > 0 && shown < StatusRows; --i, ++shown) {
        m.Io.Screen.Locate(w.Bottom - 1 - shown, w.Left + 1);
        m.Io.Screen.Write(m.Objects[i - 1].substr(0, width));
    }
}

// Runs one block until STOP (false) or END (true) and writes its entries.
bool RunBlock(Marquel& m) {
    platform::Screen& s = m.Io.Screen;
    s.SetColour(White, Black);
    s.Clear();
    DrawObjectEntry(m);
    s.SetScrollBand(BandTop, BandBottom);
    bool endList = false;
    for (;;) {
        s.SetColour(White, Black);
        // The order matters: the scroll drags part of the status window up, so the window is drawn
        // after it. The notes are then written beside the window and cleared, so that they appear
        // for one turn only.
        s.ScrollUp(BandTop, 1, BandBottom, platform::Screen::Columns, 0, s.CurrentAttr());
        DrawBlockStatus(m);
        ShowNotes(m, BandTop + 2);
        m.Notes.clear();
        s.Locate(BandTop, 1);
        std::string answer = LineInput(m, "Next Object:>  ");
        std::string command = formats::Upper(answer);
        // Commands need the whole word and are tested before the entry check, which would refuse
        // FIX and END in a differential block and take STOP for S. There "sto" is no command and
        // adds SKY.
        if (command == "STOP") break;
        if (command == "END") {
            endList = true;
            break;
        }
        if (command == "FIX") {
            // Both ends are removed together to keep the letters beside their objects. The empty
            // case must be caught first, since pop_back on an empty container is undefined.
            if (!m.Objects.empty()) {
                m.Objects.pop_back();
                m.Catalogs.pop_back();
            } else {
                WriteText(m, "You have not entered an Object yet!", true);
                WaitForKey(m);
            }
            continue;
        }
        // The test for an empty answer is needed here because PassesEntryCheck accepts any text in
        // an ordinary block.
        if (answer.empty() || !PassesEntryCheck(m, answer)) continue;
        // Placed after the commands, so that a full block can still be corrected with FIX or
        // finished with STOP or END.
        if (m.Objects.size() >= static_cast<std::size_t>(MaxObjects)) {
            WriteText(m, "A block holds at most 100 objects.", true);
            WaitForKey(m);
            continue;
        }
        AddObject(m, answer);
    }
    // WriteBlock reads Catalogs[i] beside Objects[i], so a difference in length would give entries
    // the wrong letter or read past the end.
    if (m.Catalogs.size() != m.Objects.size()) {
        WriteText(m, "Catalogs unequal to Objects!  (" +
                         formats::IntegerText(static_cast<long long>(m.Objects.size())) + ")(" + m.Catalogs + ")",
                  true);
        m.Io.End(1);
    }
    WriteBlock(m);
    // Names are entered only once their block is finished, so an object taken back by FIX leaves
    // nothing behind. emplace keeps the entry already there when a name comes again.
    for (const std::string& object : m.Objects) m.ListedNames.emplace(Listed(object), formats::TrimRight(object));
    return endList;
}
}  // namespace

void ShowCurrentSettings(Marquel& m) {
    platform::Screen& s = m.Io.Screen;
    DrawWindow(m, CurrentSettingsWindow, "Current Settings");
    // The starting columns differ so that all four colons fall in column 23: for example, 16
    // characters from column 8 and 21 from column 3.
    s.Locate(2, 8);
    s.Write("Filter Sequence:  " + m.FilterSequence7);
    s.Locate(3, 5);
    s.Write("Variable Star Name:  " + m.VariableStar);
    s.Locate(4, 3);
    s.Write("Comparison Star Name:  " + m.ComparisonStar);
    s.Locate(5, 8);
    s.Write("Check Star Name:  " + m.CheckStar);
}

void AskDifferentialBlock(Marquel& m) {
    std::string answer = LineInput(m, "Is this a differential photometry block <[Y]/N>?  ");
    m.Io.Screen.Clear();
    // Anything that does not begin with N counts as yes, including an empty answer, which takes
    // the bracketed Y.
    m.Differential = FirstUpper(answer) != 'N';
    if (!m.Differential) return;   // the stars of an earlier block stay, unused
    ShowCurrentSettings(m);
    m.Io.Screen.Locate(9, 1);
    answer = LineInput(m, "Are your comparison and check stars both in COMP.CAT <[Y]/N>?  ");
    m.CompCat = FirstUpper(answer) != 'N';
    // Each star is compared only with those already asked in this round. The later names may still
    // be left from an earlier block and must not cause a refusal.
    AskStar(m, "Variable star:  ", m.VariableStar, {});
    AskStar(m, "Comparison star:  ", m.ComparisonStar, {m.VariableStar});
    AskStar(m, "Check star:  ", m.CheckStar, {m.VariableStar, m.ComparisonStar});
}

void ObjectEntryLoop(Marquel& m) {
    platform::Screen& s = m.Io.Screen;
    for (;;) {
        bool endList = RunBlock(m);
        s.ResetScrollBand();
        if (endList) {
            s.Clear();
            return;
        }
        s.Clear();
        // The block has been written by now; objects left here would be entered a second time with
        // the next block.
        m.Objects.clear();
        m.Catalogs.clear();
        s.Clear();
        WriteText(m, "New Block", true);
        // The sequence comes first because AskDifferentialBlock shows it in the Current Settings
        // window.
        AskFilterSequence(m);
        AskDifferentialBlock(m);
    }
}

bool PassesEntryCheck(const Marquel& m, std::string_view typed) {
    if (!m.Differential) return true;
    char first = FirstUpper(typed);
    // These letters must agree with the cases in AddObject: one accepted here without a case there
    // would be dropped with no message.
    return first != '\0' && std::string_view("VCKNSL").find(first) != std::string_view::npos;
}

void AddObject(Marquel& m, std::string_view typed) {
    std::string upper = formats::Upper(typed);
    if (m.Differential) {
        // Taken by the first letter, so "Var" or "sky" mean V and S.
        switch (FirstUpper(typed)) {
            case 'N': m.Objects.push_back("SKYNEXT"); m.Catalogs.push_back(' '); return;
            case 'S': m.Objects.push_back("SKY"); m.Catalogs.push_back(' '); return;
            case 'L': m.Objects.push_back("SKYLAST"); m.Catalogs.push_back(' '); return;
            case 'V': m.Objects.push_back(m.VariableStar); m.Catalogs.push_back('V'); return;
            case 'C':
            case 'K': {
                const std::string& star = FirstUpper(typed) == 'C' ? m.ComparisonStar : m.CheckStar;
                // The object goes in before the letter is asked, because AskCatalog takes the last
                // element of Objects as the one in question.
                m.Objects.push_back(star);
                if (m.CompCat) {
                    m.Catalogs.push_back('C');
                } else {
                    AskCatalog(m, star);
                }
                return;
            }
            default: return;   // refused by the entry check
        }
    }
    // In an ordinary block the short forms count only as the whole answer: "n" gives SKYNEXT,
    // while "ngc 188" is the star NGC 188.
    std::string name = upper == "N" ? "SKYNEXT" : upper == "S" ? "SKY" : upper == "L" ? "SKYLAST" : upper;
    // A refused name changes neither Objects nor Catalogs; RunBlock shows the reason on its next
    // turn.
    if (std::string other = Clash(m, name, m.Objects); !other.empty()) {
        m.Notes = ClashNote(name, other);
        return;
    }
    if (IsCut(name)) m.Notes.push_back(CutNote(name));
    m.Objects.push_back(name);
    if (IsSkyName(name)) {
        m.Catalogs.push_back(' ');
    } else {
        AskCatalog(m, name);
    }
}

void AskCatalog(Marquel& m, const std::string& name) {
    // The default is the letter of the last earlier object whose name holds
    // the new one; sky entries carry no letter and give no default.
    char fallback = '\0';
    // Objects must already hold the new name, or size() - 1 would wrap round. The search starts at
    // the object before it: with "HD 123" entered under S, a new "HD 12" is offered S, but a new
    // "HD 1234" finds no default there.
    for (std::size_t i = m.Objects.size() - 1; i > 0; --i) {
        if (m.Catalogs[i - 1] != ' ' && m.Objects[i - 1].find(name) != std::string::npos) {
            fallback = m.Catalogs[i - 1];
            break;
        }
    }
    for (;;) {
        std::string answer = fallback != '\0'
                                 ? LineInputDefault(m, "Catalog [" + std::string(1, fallback) + "]:  ",
                                                    std::string(1, fallback))
                                 : LineInput(m, "Catalog:  ");
        char letter = FirstUpper(answer);
        // Only the first letter counts, and the question repeats until it is valid, so exactly one
        // character is added for the object.
        if (letter != '\0' && CatalogLetters.find(letter) != std::string_view::npos) {
            m.Catalogs.push_back(letter);
            return;
        }
        WriteText(m, "Catalog must be A, F, S, C, V, or M.", true);
    }
}

}  // namespace marquel
