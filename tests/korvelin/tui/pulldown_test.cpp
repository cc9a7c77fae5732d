/*
 * Runs the menu bar and its pull-downs against scripted keys and mouse events, and checks the
 * choice returned, the beeps, the colours and the enabled items. A test queues its script first,
 * then starts a body in Run that calls MENUBUILD, steps virtual time until a trigger is seen and
 * hands over to MENURUN, which reports a menu and an item number. Item 0 means that the menu was
 * left without a choice. What is visible only while a pull-down is open is read by Do callbacks
 * inside the script, because the screen is restored by the time MENURUN returns.
 */
#include "korvelin/tui/pulldown.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "korvelin/tui/menu_definition.h"
#include "platform/step.h"
#include "tests/korvelin/tui/tui_fixture.h"

namespace {

using platform::ExtendedKey;
using platform::testing::Scenario;
using platform::testing::ScriptedConsole;
using tui_test::Attr;
using tui_test::Ch;
namespace Scan = platform::Scan;

// Ten entries, one for each item of the filter menu. Lines that start with an asterisk are skipped
// wherever they stand and use up no position, so Clear is the sixth.
const char* const StandardFilters =
    "* Filter name and the position of its hot letter\r\n"
    "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\n"
    "* the clear position\r\n"
    "Clear,1\r\n7,1\r\n8,1\r\n9,1\r\n10,2\r\n";

// The scenario must stay the first member: the two after it are initialised from its Io, and
// members are built in order of declaration. Menu and Item start at -1, a value no expected result
// uses, so a run that never sets them fails its checks.
struct Pulldown : ::testing::Test {
    Scenario S;
    korvelin::Korvelin K{S.Io};
    platform::Screen& Screen = S.Io.Screen;
    int Menu = -1, Item = -1;

    // Written before any MENUBUILD. A test that needs other names writes the file again before it
    // builds.
    void SetUp() override { S.WriteFile("FILTERS.CFG", StandardFilters); }

    // The main loop's part: wait for a trigger, then one run of the menu.
    void RunMenu(const std::function<void()>& prepare = [] {}) {
        S.Run([&](platform::Platform& io) {
            korvelin::MENUBUILD(K);
            // Runs after the build, so a state changed here reaches a menu bar that already
            // exists.
            prepare();
            for (;;) {
                // The step lets the script deliver its next event; without it neither trigger
                // could ever come. Scripts that open with Alt end the loop through ALTHELD, those
                // that open with a click on row 1 through BARCLICK.
                platform::Step(io, 0.05);
                if (korvelin::ALTHELD(K) || korvelin::BARCLICK(K)) break;
            }
            korvelin::MENURUN(K, Menu, Item);
        });
    }
    // One beep sounds a tone at 700 and another at 880, so counting one of the two counts beeps.
    int Beeps() const { return S.Io.Speaker.TonesAt(700); }
};

// One row of the table below: the script, then the menu, item and number of beeps it must lead to.
struct Sequence {
    const char* Name;
    std::function<void(ScriptedConsole&)> Script;
    int Menu, Item, Beeps;
};

// The two-tone beep takes virtual time: the next key of a script comes
// after it has sounded.
constexpr double Beep = 0.1;

const std::string Up = ExtendedKey(Scan::Up), Down = ExtendedKey(Scan::Down);
const std::string Left = ExtendedKey(Scan::Left), Right = ExtendedKey(Scan::Right);

// A press and its release that both arrive before the engine looks again.
std::function<void(platform::Platform&)> QuickClick(int row, int column) {
    // Row and column are captured by value because the callback runs from the script, long after
    // QuickClick has returned. The mouse takes the column before the row, the reverse of the
    // script's Click.
    return [row, column](platform::Platform& io) {
        io.Mouse.Press(0, column, row);
        io.Mouse.Release(0, column, row);
    };
}

// The File pull-down: rows 3 to 7 (Open, Close, OList, separator, Exit),
// columns 3 to 16. With no file open Close and OList are disabled.
const Sequence Sequences[] = {
    {"alt tap, f, x", [](ScriptedConsole& c) { c.AltTap().Type("f").Type("x"); }, 1, 5, 0},
    {"alt letter f, x", [](ScriptedConsole& c) { c.AltLetter('f').Type("x"); }, 1, 5, 0},
    {"upper-case hot letters", [](ScriptedConsole& c) { c.AltTap().Type("FX"); }, 1, 5, 0},
    // Each Parms item has a hot letter of its own.
    {"parms n is set interval", [](ScriptedConsole& c) { c.AltTap().Type("pn"); }, 4, 2, 0},
    {"parms f is set finterval", [](ScriptedConsole& c) { c.AltTap().Type("pf"); }, 4, 3, 0},
    {"parms s is set scale", [](ScriptedConsole& c) { c.AltTap().Type("ps"); }, 4, 5, 0},
    {"up on the first wraps to the last", [](ScriptedConsole& c) { c.AltTap().Type("f").Key(Up).Enter(); }, 1, 5, 0},
    {"down on the last wraps to the first",
     [](ScriptedConsole& c) { c.AltTap().Type("f").Key(Up).Key(Down).Enter(); }, 1, 1, 0},
    {"down skips the separator",
     [](ScriptedConsole& c) { c.AltTap().Type("f").Key(Down).Key(Down).Key(Down).Enter(); }, 1, 5, 0},
    {"enter on a disabled item beeps and stays",
     [](ScriptedConsole& c) { c.AltTap().Type("f").Key(Down).Enter().Idle(Beep).Key(Up).Enter(); }, 1, 1, 1},
    {"hot letter of a disabled item beeps",
     [](ScriptedConsole& c) { c.AltTap().Type("f").Type("c").Idle(Beep).Type("x"); }, 1, 5, 1},
    {"left on file selects help", [](ScriptedConsole& c) { c.AltTap().Key(Left).Enter().Enter(); }, 7, 1, 0},
    {"right on help selects file",
     [](ScriptedConsole& c) { c.AltTap().Key(Left).Key(Right).Enter().Enter(); }, 1, 1, 0},
    {"right with a pull-down open opens the next",
     [](ScriptedConsole& c) { c.AltTap().Type("f").Key(Right).Enter(); }, 2, 1, 0},
    {"escape with a pull-down open", [](ScriptedConsole& c) { c.AltTap().Type("f").Escape(); }, 1, 0, 1},
    {"escape on the bar", [](ScriptedConsole& c) { c.AltTap().Escape(); }, 1, 0, 0},
    {"other extended keys beep",
     [](ScriptedConsole& c) {
         // Four beeps in all: Up while no pull-down is open, Home, F5, and the closing Escape,
         // which beeps because the File pull-down is open by then. Each Idle lets a beep finish
         // before the next key.
         c.AltTap().Key(Up).Idle(Beep).Type("f").Key(ExtendedKey(Scan::Home)).Idle(Beep);
         c.Key(ExtendedKey(Scan::F5)).Idle(Beep).Escape();
     },
     1, 0, 4},
    {"no such title letter", [](ScriptedConsole& c) { c.AltTap().Type("q").Idle(Beep).Escape(); }, 1, 0, 1},
    {"click a title, then an item", [](ScriptedConsole& c) { c.Click(1, 5).Click(7, 6); }, 1, 5, 0},
    {"a second click on the bar removes it", [](ScriptedConsole& c) { c.Click(1, 5).Click(1, 5); }, 1, 0, 0},
    {"a click on another title switches",
     [](ScriptedConsole& c) { c.Click(1, 5).Click(1, 19).Enter(); }, 3, 1, 0},
    {"click help, then about", [](ScriptedConsole& c) { c.Click(1, 66).Click(4, 67); }, 7, 2, 0},
    {"press, drag, release on an item",
     [](ScriptedConsole& c) { c.Press(1, 5).Move(4, 6).Move(7, 6).Release(7, 6); }, 1, 5, 0},
    {"release on a disabled item beeps and keeps the menu",
     [](ScriptedConsole& c) { c.Press(1, 5).Move(4, 6).Release(4, 6).Idle(Beep).Click(3, 6); }, 1, 1, 1},
    {"release elsewhere cancels", [](ScriptedConsole& c) { c.Press(1, 5).Move(15, 40).Release(15, 40); }, 1, 0, 1},
    {"a click outside cancels", [](ScriptedConsole& c) { c.Click(1, 5).Click(15, 40); }, 1, 0, 1},
    {"right button", [](ScriptedConsole& c) { c.Click(1, 5).Press(10, 40, 1).Release(10, 40, 1); }, 1, 0, 1},
    {"quick clicks, each pressed and released between two passes",
     [](ScriptedConsole& c) { c.AltTap().Do(QuickClick(1, 5)).When(" Exit ").Do(QuickClick(7, 6)); }, 1, 5, 0},
    {"right button on the open bar", [](ScriptedConsole& c) { c.AltTap().Press(10, 40, 1).Release(10, 40, 1); }, 1, 0, 1},
};

TEST_F(Pulldown, KeyAndMouseSequences) {
    for (const Sequence& q : Sequences) {
        // Every row gets its own scenario and context. Beep counts add up over a scenario and the
        // last menu used is remembered, so a shared one would let a row change the next: Left
        // reaches Help only when the bar starts on File.
        Scenario own;
        own.WriteFile("FILTERS.CFG", StandardFilters);
        korvelin::Korvelin kk(own.Io);
        q.Script(own.script());
        int m = -1, i = -1;
        own.Run([&](platform::Platform& io) {
            korvelin::MENUBUILD(kk);
            for (;;) {
                platform::Step(io, 0.05);
                if (korvelin::ALTHELD(kk) || korvelin::BARCLICK(kk)) break;
            }
            korvelin::MENURUN(kk, m, i);
        });
        EXPECT_EQ(own.Failure, "") << q.Name;
        EXPECT_EQ(m, q.Menu) << q.Name;
        EXPECT_EQ(i, q.Item) << q.Name;
        EXPECT_EQ(own.Io.Speaker.TonesAt(700), q.Beeps) << q.Name;
        // Both tones must have sounded equally often, or a beep was cut short.
        EXPECT_EQ(own.Io.Speaker.TonesAt(880), q.Beeps) << q.Name;
        // Nothing of the pull-down stays, and the bar is back in its idle colour.
        EXPECT_NE(static_cast<unsigned char>(Ch(own.Io.Screen, 2, 3)), 0xDA) << q.Name;
        EXPECT_EQ(Attr(own.Io.Screen, 1, 4), 0x70) << q.Name;
        // Function 3 of the mouse returns the buttons held in its second value, so 0 means that
        // the menu did not return with a button still down.
        EXPECT_EQ(own.Io.Mouse.Call(3)[1], 0) << q.Name;
    }
}

// Terminals lose releases (the window loses the focus, a drag ends outside
// it). A press whose release never comes must not hold the engine in its
// wait for the buttons: a key, a release or a press of another button ends
// it, and a key that ends it is left for the program. Button 2 is the middle
// one, which the engine does not serve.
TEST_F(Pulldown, APressWithoutItsReleaseHoldsNothing) {
    // In the first two cases the key is taken by the menu itself: Escape leaves it, and Enter
    // picks Open, which shows that a press outside cancels nothing until its release. In the last
    // two Exit is already chosen and only the wait for the buttons is left to end, so "z" stays in
    // the keyboard.
    struct LostRelease {
        const char* Name;
        std::function<void(ScriptedConsole&)> Script;
        int Menu, Item;
        std::string KeyLeft;   // still waiting for the program afterwards
    };
    const LostRelease cases[] = {
        {"File open, a press outside never released, then Escape",
         [](ScriptedConsole& c) { c.AltLetter('f').Press(10, 40).Idle(1).Escape(); }, 1, 0, ""},
        {"File open, a press outside never released, then Enter",
         [](ScriptedConsole& c) { c.AltLetter('f').Press(10, 40).Idle(1).Enter(); }, 1, 1, ""},
        {"the middle button held, a click on Exit, then a key",
         [](ScriptedConsole& c) { c.AltLetter('f').Press(10, 40, 2).Click(7, 6).Idle(1).Type("z"); }, 1, 5, "z"},
        {"the middle button held, a click on Exit, then the right button",
         [](ScriptedConsole& c) { c.AltLetter('f').Press(10, 40, 2).Click(7, 6).Idle(1).Press(10, 40, 1); }, 1, 5, ""},
    };
    for (const LostRelease& q : cases) {
        Scenario own;
        own.WriteFile("FILTERS.CFG", StandardFilters);
        korvelin::Korvelin kk(own.Io);
        q.Script(own.script());
        int m = -1, i = -1;
        std::string left;
        own.Run([&](platform::Platform& io) {
            korvelin::MENUBUILD(kk);
            while (!korvelin::ALTHELD(kk)) platform::Step(io, 0.05);
            korvelin::MENURUN(kk, m, i);
            // Read directly after the menu, with no step between, so it can only be a key that
            // MENURUN left behind.
            left = io.Keyboard.ReadKey();
        });
        EXPECT_EQ(own.Failure, "") << q.Name;
        // Proves that the last event was delivered. Had MENURUN returned at the click on Exit, the
        // script would still hold the key or the right button.
        EXPECT_TRUE(own.script().Finished()) << q.Name;
        EXPECT_EQ(m, q.Menu) << q.Name;
        EXPECT_EQ(i, q.Item) << q.Name;
        EXPECT_EQ(left, q.KeyLeft) << q.Name;
        EXPECT_NE(static_cast<unsigned char>(Ch(own.Io.Screen, 2, 3)), 0xDA) << q.Name;
    }
}

TEST_F(Pulldown, BarAndPullDownColours) {
    // Filled by the callbacks while the menu is open and compared after the run, when these cells
    // show something else.
    int fileTitle = 0, fileHot = 0, objectHot = 0, rowTwo = 0;
    int corner = 0, openAttr = 0, openHot = 0, closeAttr = 0, closeHot = 0, separator = 0, shadow = 0,
        objectHotOpen = 0;
    S.script()
        .AltTap()
        .Do([&](platform::Platform&) {
            // Alt alone selects the File title, inverted from 0x70 to 0x07, and lights the hot
            // letters of the other titles. Once a pull-down is open, Object's hot letter falls
            // back to 0x70.
            fileTitle = Attr(Screen, 1, 3);
            fileHot = Attr(Screen, 1, 4);
            objectHot = Attr(Screen, 1, 10);
            rowTwo = static_cast<unsigned char>(Ch(Screen, 2, 3));
        })
        .Type("f")
        .Do([&](platform::Platform&) {
            corner = static_cast<unsigned char>(Ch(Screen, 8, 16));
            openAttr = Attr(Screen, 3, 7);
            openHot = Attr(Screen, 3, 5);
            // Close is disabled as no file is open. Its hot letter must look like the rest of its
            // text, both 0x78.
            closeAttr = Attr(Screen, 4, 7);
            closeHot = Attr(Screen, 4, 5);
            // Packs the two ends of the separator row into one number, left end in the high byte:
            // 0xC3 and 0xB4 give 0xC3B4.
            separator = static_cast<unsigned char>(Ch(Screen, 6, 3)) << 8 | static_cast<unsigned char>(Ch(Screen, 6, 16));
            // The frame ends on row 8 and starts at column 3, so the shadow lies on row 9 from
            // column 5.
            shadow = Attr(Screen, 9, 5);
            objectHotOpen = Attr(Screen, 1, 10);
        })
        .Escape();
    RunMenu();
    EXPECT_EQ(S.Failure, "");
    EXPECT_EQ(fileTitle, 0x07);
    EXPECT_EQ(fileHot, 0x0F);
    EXPECT_EQ(objectHot, 0x7F);
    EXPECT_EQ(rowTwo, ' ');   // no pull-down until a letter, Enter or a click
    EXPECT_EQ(corner, 0xD9);
    EXPECT_EQ(openAttr, 0x07);
    EXPECT_EQ(openHot, 0x0F);
    EXPECT_EQ(closeAttr, 0x78);
    EXPECT_EQ(closeHot, 0x78);
    EXPECT_EQ(separator, 0xC3B4);
    EXPECT_EQ(shadow, 0x08);
    EXPECT_EQ(objectHotOpen, 0x70);
}

TEST_F(Pulldown, NightModeColours) {
    // Has to be set before RunMenu, which builds and draws the bar.
    K.State.NightMode = true;
    int idle = 0, bar = 0, selected = 0, shadow = 0, itemAttr = 0;
    S.script()
        .Do([&](platform::Platform&) { idle = Attr(Screen, 1, 1); })
        .AltTap()
        .Type("f")
        .Do([&](platform::Platform&) {
            bar = Attr(Screen, 1, 1);
            selected = Attr(Screen, 1, 5);
            shadow = Attr(Screen, 9, 5);
            itemAttr = Attr(Screen, 7, 8);
        })
        .Escape();
    RunMenu();
    EXPECT_EQ(S.Failure, "");
    EXPECT_EQ(idle, 0x40);
    // At night the whole bar inverts while the menu is open, from 0x40 to 0x04, and the selected
    // title takes 0x40 instead. The last check of this test sees the bar return to 0x40.
    EXPECT_EQ(bar, 0x04);
    EXPECT_EQ(selected, 0x40);
    EXPECT_EQ(itemAttr, 0x04);
    EXPECT_NE(shadow, 0x08);
    EXPECT_EQ(Attr(Screen, 1, 1), 0x40);
}

TEST_F(Pulldown, CatalogErrorCheckingFlipsUntilTheNextBuild) {
    int markBefore = 0, markAfter = 0;
    // One script serves both runs. The first chooses item 2 of menu 6 and flips its check mark;
    // the second only opens the menu to look at the mark, then leaves with Escape. Item 1 lies on
    // row 3, so the mark of item 2 is on row 4.
    S.script()
        .AltTap()
        .Type("s")
        .Do([&](platform::Platform&) { markBefore = Ch(Screen, 4, 38); })
        .Key(Down)
        .Enter()
        .AltTap()
        .Type("s")
        .Do([&](platform::Platform&) { markAfter = Ch(Screen, 4, 38); })
        .Escape();
    int first = -1, second = -1, check = 0;
    S.Run([&](platform::Platform& io) {
        // Built once, outside the loop: a second build would set the mark again and hide the flip.
        korvelin::MENUBUILD(K);
        for (int run = 0; run < 2; ++run) {
            while (!korvelin::ALTHELD(K)) platform::Step(io, 0.05);
            korvelin::MENURUN(K, Menu, Item);
            (run == 0 ? first : second) = Item;
            if (run == 0) check = K.Menu.Menu[6].Item[2].Check;
        }
    });
    EXPECT_EQ(S.Failure, "");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(Menu, 6);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(markBefore, 0x07);
    EXPECT_EQ(check, -1);
    EXPECT_EQ(markAfter, ' ');
    // A new build undoes both things the runs left behind: the mark goes from -1 back to 1, and
    // the starting menu from 6 back to 1.
    korvelin::MENUBUILD(K);
    EXPECT_EQ(K.Menu.Menu[6].Item[2].Check, 1);
    EXPECT_EQ(K.Menu.StartingMenu, 1);
}

TEST_F(Pulldown, StartingMenuIsTheLastOneUsed) {
    // The first run opens menu 4 and leaves it without a choice, which is enough for it to be
    // remembered. In the second run Enter opens that pull-down and the next Enter takes its first
    // item. The Idle covers the beep of the Escape.
    S.script().AltTap().Type("p").Escape().Idle(Beep).AltTap().Enter().Enter();
    S.Run([&](platform::Platform& io) {
        korvelin::MENUBUILD(K);
        for (int run = 0; run < 2; ++run) {
            while (!korvelin::ALTHELD(K)) platform::Step(io, 0.05);
            korvelin::MENURUN(K, Menu, Item);
        }
    });
    EXPECT_EQ(S.Failure, "");
    EXPECT_EQ(Menu, 4);
    EXPECT_EQ(Item, 1);
}

TEST_F(Pulldown, SixFilterPositionsDisableTheLastFour) {
    int hot2 = 0, hot7 = 0, text7 = 0;
    S.script()
        .AltTap()
        .Type("e")
        .Do([&](platform::Platform&) {
            // Item n of the pull-down is on row n + 2: row 4 holds position 2, still enabled, and
            // row 9 holds position 7, the first one disabled.
            hot2 = Attr(Screen, 4, 31);
            hot7 = Attr(Screen, 9, 31);
            text7 = Attr(Screen, 9, 30);
        })
        .Key(Up)
        .Key(Up)
        .Key(Up)
        .Enter()   // on position 8: refused
        .Idle(Beep)
        .Escape();
    // Set after the build and still obeyed, so the number of positions is not frozen by MENUBUILD.
    // Up from item 1 wraps to 10, then goes to 9 and 8: disabled items can be selected but not
    // chosen. Enter there and the Escape make the two beeps.
    RunMenu([&] { K.State.FilterPositions = 6; });
    EXPECT_EQ(S.Failure, "");
    EXPECT_EQ(hot2, 0x7F);
    EXPECT_EQ(hot7, 0x78);
    EXPECT_EQ(text7, 0x78);
    EXPECT_EQ(Menu, 5);
    EXPECT_EQ(Item, 0);
    EXPECT_EQ(Beeps(), 2);
}

TEST_F(Pulldown, MenuStateFollowsFilesAndIntegration) {
    // In these rows Close and Olist need a file state other than 0. Slow is on for 1000 and 12000
    // ms but off for 0, 500 and 1500, and also off for state 2 with type 1. RunOList follows Slow
    // but needs state 2 as well. Type 2 switches off both Fast items.
    struct Case {
        int FileState, FileType, Ms;
        int Close, Olist, RunOList, Slow, Test, FastA, FastB;
    } cases[] = {
        {0, 0, 1000, 0, 0, 0, 1, 1, 1, 1},
        {1, 0, 1000, 1, 1, 0, 1, 1, 1, 1},
        {2, 0, 12000, 1, 1, 1, 1, 1, 1, 1},
        {2, 0, 500, 1, 1, 0, 0, 1, 1, 1},
        {0, 0, 0, 0, 0, 0, 0, 1, 1, 1},
        {2, 1, 1000, 1, 1, 0, 0, 1, 1, 1},
        {2, 2, 1000, 1, 1, 1, 1, 1, 0, 0},
        {2, 2, 1500, 1, 1, 0, 0, 1, 0, 0},
    };
    // One build serves all cases, so MENUSTATE has to set flags in both directions: Close goes
    // from 1 in the fourth case to 0 in the fifth and back to 1 in the sixth.
    korvelin::MENUBUILD(K);
    for (const Case& c : cases) {
        K.Files.FileState = static_cast<korvelin::FilesOpen>(c.FileState);
        K.Files.FileType = static_cast<korvelin::HeaderKind>(c.FileType);
        K.Instrument.Board.IntegrationMs = c.Ms;
        korvelin::MENUSTATE(K);
        const korvelin::Menu& file = K.Menu.Menu[1];
        const korvelin::Menu& run = K.Menu.Menu[3];
        std::string label = std::to_string(c.FileState) + "/" + std::to_string(c.FileType) + "/" + std::to_string(c.Ms);
        EXPECT_EQ(file.Item[2].Enabled, c.Close) << label;
        EXPECT_EQ(file.Item[3].Enabled, c.Olist) << label;
        EXPECT_EQ(file.Item[4].Enabled, 0) << label;   // the separator
        EXPECT_EQ(run.Item[3].Enabled, c.RunOList) << label;
        EXPECT_EQ(run.Item[4].Enabled, c.Slow) << label;
        EXPECT_EQ(run.Item[5].Enabled, c.Test) << label;
        EXPECT_EQ(run.Item[6].Enabled, c.FastA) << label;
        EXPECT_EQ(run.Item[7].Enabled, c.FastB) << label;
        // FilterPositions is left alone here, so position 8 stays enabled whatever the files and
        // the integration time are.
        EXPECT_EQ(K.Menu.Menu[5].Item[8].Enabled, 1) << label;
    }
}

TEST_F(Pulldown, FilterNamesFromTheFile) {
    korvelin::MENUBUILD(K);
    const korvelin::Menu& filters = K.Menu.Menu[5];
    EXPECT_EQ(filters.Item[1].Text, "U");
    EXPECT_EQ(filters.Item[6].Text, "Clear");
    EXPECT_EQ(filters.Item[10].Text, "10");
    EXPECT_EQ(filters.Item[10].Hot, 2);
    // The longest name plus two: Clear has 5 characters, which gives 7.
    EXPECT_EQ(filters.Width, 7);
    EXPECT_EQ(Screen.RowText(1), std::string(korvelin::MenuBarText));
}

TEST_F(Pulldown, ShortFilterFileKeepsTheBuiltInTexts) {
    // The file from SetUp has to go first, or a file system that tells upper from lower case would
    // hold both. What remains shows that the lower-case name is found too.
    std::filesystem::remove(S.Dir() / "FILTERS.CFG");
    S.WriteFile("filters.cfg", "*names\r\nHa 656,1\r\n* more\r\nU-2 (x),1\r\n");
    korvelin::MENUBUILD(K);
    const korvelin::Menu& filters = K.Menu.Menu[5];
    EXPECT_EQ(filters.Item[1].Text, "Ha 656");
    EXPECT_EQ(filters.Item[2].Text, "U-2 (x)");
    EXPECT_EQ(filters.Item[3].Text, " 3 ");
    EXPECT_EQ(filters.Item[10].Text, "10 ");
    // Only the letters are kept, in their order: digits, blanks, the dash and the brackets drop
    // out of both names.
    EXPECT_EQ(korvelin::FILTERLETTERS(K, 1), "Ha");
    EXPECT_EQ(korvelin::FILTERLETTERS(K, 2), "Ux");
}

TEST_F(Pulldown, FilterFindSearchesOnlyTheFirstSix) {
    S.WriteFile("FILTERS.CFG", "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nX,1\r\nHalpha,1\r\nY,1\r\nZ,1\r\n");
    korvelin::MENUBUILD(K);
    // The result is the position from 1, or 0 when nothing matches. Halpha stands eighth and Z
    // tenth, so neither is found, while "lea" matches inside Clear, the sixth.
    EXPECT_EQ(korvelin::FILTERFIND(K, "V"), 3);
    EXPECT_EQ(korvelin::FILTERFIND(K, "Halpha"), 0);
    EXPECT_EQ(korvelin::FILTERFIND(K, "Z"), 0);
    EXPECT_EQ(korvelin::FILTERFIND(K, "lea"), 6);
}

TEST_F(Pulldown, LongFilterNameWidensThePullDown) {
    S.WriteFile("FILTERS.CFG", "U,1\r\nHydrogen-Alp,1\r\nV,1\r\nR,1\r\nI,1\r\nC,1\r\n7,1\r\n8,1\r\n9,1\r\n10,1\r\n");
    int corner = 0;
    S.script().AltTap().Type("e").Do([&](platform::Platform&) {
        corner = static_cast<unsigned char>(Ch(Screen, 2, 44));
    }).Type("h");
    RunMenu();
    EXPECT_EQ(S.Failure, "");
    // The 12 characters of the longest name plus two. With the left frame at column 29 the right
    // corner falls on 29 + 14 + 1 = 44.
    EXPECT_EQ(K.Menu.Menu[5].Width, 14);
    EXPECT_EQ(corner, 0xBF);
    EXPECT_EQ(Menu, 5);
    EXPECT_EQ(Item, 2);
    EXPECT_EQ(K.Menu.Menu[5].Item[2].Text, "Hydrogen-Alp");   // trimmed again after the run
}

TEST_F(Pulldown, TrapsWaitUntilTheMenuHasReturned) {
    // Stays -1 if the trap is never served; otherwise 1 for during the menu and 0 for after it.
    int servedDuringMenu = -1;
    bool inMenu = false;
    S.Io.Keyboard.SetTrap(platform::Trap::F1, [&] { servedDuringMenu = inMenu ? 1 : 0; });
    S.Io.Keyboard.TrapOn(platform::Trap::F1, true);
    S.script().AltTap().F(1).Escape();
    S.Run([&](platform::Platform& io) {
        korvelin::MENUBUILD(K);
        while (!korvelin::ALTHELD(K)) platform::Step(io, 0.05);
        inMenu = true;
        korvelin::MENURUN(K, Menu, Item);
        inMenu = false;
        // A step of no length: it gives the pending F1 its chance to be served without moving the
        // time on.
        platform::Step(io, 0);
    });
    EXPECT_EQ(S.Failure, "");
    EXPECT_EQ(servedDuringMenu, 0);
    EXPECT_EQ(Item, 0);
}

}  // namespace
