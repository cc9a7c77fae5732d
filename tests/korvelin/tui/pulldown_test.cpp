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

const char* const StandardFilters =
    "* Filter name and the position of its hot letter\r\n"
    "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\n"
    "* the clear position\r\n"
    "Clear,1\r\n7,1\r\n8,1\r\n9,1\r\n10,2\r\n";

struct Pulldown : ::testing::Test {
    Scenario s;
    korvelin::Korvelin k{s.io};
    platform::Screen& screen = s.io.screen;
    int menu = -1, item = -1;

    void SetUp() override { s.WriteFile("FILTERS.CFG", StandardFilters); }

    // The main loop's part: wait for a trigger, then one run of the menu.
    void RunMenu(const std::function<void()>& prepare = [] {}) {
        s.Run([&](platform::Platform& io) {
            korvelin::MENUBUILD(k);
            prepare();
            for (;;) {
                platform::Step(io, 0.05);
                if (korvelin::ALTHELD(k) || korvelin::BARCLICK(k)) break;
            }
            korvelin::MENURUN(k, menu, item);
        });
    }
    int Beeps() const { return s.io.speaker.TonesAt(700); }
};

struct Sequence {
    const char* name;
    std::function<void(ScriptedConsole&)> script;
    int menu, item, beeps;
};

// The two-tone beep takes virtual time: the next key of a script comes
// after it has sounded.
constexpr double Beep = 0.1;

const std::string Up = ExtendedKey(Scan::Up), Down = ExtendedKey(Scan::Down);
const std::string Left = ExtendedKey(Scan::Left), Right = ExtendedKey(Scan::Right);

// A press and its release that both arrive before the engine looks again.
std::function<void(platform::Platform&)> QuickClick(int row, int column) {
    return [row, column](platform::Platform& io) {
        io.mouse.Press(0, column, row);
        io.mouse.Release(0, column, row);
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
        Scenario own;
        own.WriteFile("FILTERS.CFG", StandardFilters);
        korvelin::Korvelin kk(own.io);
        q.script(own.script());
        int m = -1, i = -1;
        own.Run([&](platform::Platform& io) {
            korvelin::MENUBUILD(kk);
            for (;;) {
                platform::Step(io, 0.05);
                if (korvelin::ALTHELD(kk) || korvelin::BARCLICK(kk)) break;
            }
            korvelin::MENURUN(kk, m, i);
        });
        EXPECT_EQ(own.failure, "") << q.name;
        EXPECT_EQ(m, q.menu) << q.name;
        EXPECT_EQ(i, q.item) << q.name;
        EXPECT_EQ(own.io.speaker.TonesAt(700), q.beeps) << q.name;
        EXPECT_EQ(own.io.speaker.TonesAt(880), q.beeps) << q.name;
        // Nothing of the pull-down stays, and the bar is back in its idle colour.
        EXPECT_NE(static_cast<unsigned char>(Ch(own.io.screen, 2, 3)), 0xDA) << q.name;
        EXPECT_EQ(Attr(own.io.screen, 1, 4), 0x70) << q.name;
        EXPECT_EQ(own.io.mouse.Call(3)[1], 0) << q.name;
    }
}

// Terminals lose releases (the window loses the focus, a drag ends outside
// it). A press whose release never comes must not hold the engine in its
// wait for the buttons: a key, a release or a press of another button ends
// it, and a key that ends it is left for the program. Button 2 is the middle
// one, which the engine does not serve.
TEST_F(Pulldown, APressWithoutItsReleaseHoldsNothing) {
    struct LostRelease {
        const char* name;
        std::function<void(ScriptedConsole&)> script;
        int menu, item;
        std::string keyLeft;   // still waiting for the program afterwards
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
        korvelin::Korvelin kk(own.io);
        q.script(own.script());
        int m = -1, i = -1;
        std::string left;
        own.Run([&](platform::Platform& io) {
            korvelin::MENUBUILD(kk);
            while (!korvelin::ALTHELD(kk)) platform::Step(io, 0.05);
            korvelin::MENURUN(kk, m, i);
            left = io.keyboard.ReadKey();
        });
        EXPECT_EQ(own.failure, "") << q.name;
        EXPECT_TRUE(own.script().Finished()) << q.name;
        EXPECT_EQ(m, q.menu) << q.name;
        EXPECT_EQ(i, q.item) << q.name;
        EXPECT_EQ(left, q.keyLeft) << q.name;
        EXPECT_NE(static_cast<unsigned char>(Ch(own.io.screen, 2, 3)), 0xDA) << q.name;
    }
}

TEST_F(Pulldown, BarAndPullDownColours) {
    int fileTitle = 0, fileHot = 0, objectHot = 0, rowTwo = 0;
    int corner = 0, openAttr = 0, openHot = 0, closeAttr = 0, closeHot = 0, separator = 0, shadow = 0,
        objectHotOpen = 0;
    s.script()
        .AltTap()
        .Do([&](platform::Platform&) {
            fileTitle = Attr(screen, 1, 3);
            fileHot = Attr(screen, 1, 4);
            objectHot = Attr(screen, 1, 10);
            rowTwo = static_cast<unsigned char>(Ch(screen, 2, 3));
        })
        .Type("f")
        .Do([&](platform::Platform&) {
            corner = static_cast<unsigned char>(Ch(screen, 8, 16));
            openAttr = Attr(screen, 3, 7);
            openHot = Attr(screen, 3, 5);
            closeAttr = Attr(screen, 4, 7);
            closeHot = Attr(screen, 4, 5);
            separator = static_cast<unsigned char>(Ch(screen, 6, 3)) << 8 | static_cast<unsigned char>(Ch(screen, 6, 16));
            shadow = Attr(screen, 9, 5);
            objectHotOpen = Attr(screen, 1, 10);
        })
        .Escape();
    RunMenu();
    EXPECT_EQ(s.failure, "");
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
    k.state.NightMode = true;
    int idle = 0, bar = 0, selected = 0, shadow = 0, itemAttr = 0;
    s.script()
        .Do([&](platform::Platform&) { idle = Attr(screen, 1, 1); })
        .AltTap()
        .Type("f")
        .Do([&](platform::Platform&) {
            bar = Attr(screen, 1, 1);
            selected = Attr(screen, 1, 5);
            shadow = Attr(screen, 9, 5);
            itemAttr = Attr(screen, 7, 8);
        })
        .Escape();
    RunMenu();
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(idle, 0x40);
    EXPECT_EQ(bar, 0x04);
    EXPECT_EQ(selected, 0x40);
    EXPECT_EQ(itemAttr, 0x04);
    EXPECT_NE(shadow, 0x08);
    EXPECT_EQ(Attr(screen, 1, 1), 0x40);
}

TEST_F(Pulldown, CatalogErrorCheckingFlipsUntilTheNextBuild) {
    int markBefore = 0, markAfter = 0;
    s.script()
        .AltTap()
        .Type("s")
        .Do([&](platform::Platform&) { markBefore = Ch(screen, 4, 38); })
        .Key(Down)
        .Enter()
        .AltTap()
        .Type("s")
        .Do([&](platform::Platform&) { markAfter = Ch(screen, 4, 38); })
        .Escape();
    int first = -1, second = -1, check = 0;
    s.Run([&](platform::Platform& io) {
        korvelin::MENUBUILD(k);
        for (int run = 0; run < 2; ++run) {
            while (!korvelin::ALTHELD(k)) platform::Step(io, 0.05);
            korvelin::MENURUN(k, menu, item);
            (run == 0 ? first : second) = item;
            if (run == 0) check = k.menu.menu[6].item[2].check;
        }
    });
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(menu, 6);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(markBefore, 0x07);
    EXPECT_EQ(check, -1);
    EXPECT_EQ(markAfter, ' ');
    korvelin::MENUBUILD(k);
    EXPECT_EQ(k.menu.menu[6].item[2].check, 1);
    EXPECT_EQ(k.menu.startingMenu, 1);
}

TEST_F(Pulldown, StartingMenuIsTheLastOneUsed) {
    s.script().AltTap().Type("p").Escape().Idle(Beep).AltTap().Enter().Enter();
    s.Run([&](platform::Platform& io) {
        korvelin::MENUBUILD(k);
        for (int run = 0; run < 2; ++run) {
            while (!korvelin::ALTHELD(k)) platform::Step(io, 0.05);
            korvelin::MENURUN(k, menu, item);
        }
    });
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(menu, 4);
    EXPECT_EQ(item, 1);
}

TEST_F(Pulldown, SixFilterPositionsDisableTheLastFour) {
    int hot2 = 0, hot7 = 0, text7 = 0;
    s.script()
        .AltTap()
        .Type("e")
        .Do([&](platform::Platform&) {
            hot2 = Attr(screen, 4, 31);
            hot7 = Attr(screen, 9, 31);
            text7 = Attr(screen, 9, 30);
        })
        .Key(Up)
        .Key(Up)
        .Key(Up)
        .Enter()   // on position 8: refused
        .Idle(Beep)
        .Escape();
    RunMenu([&] { k.state.FilterPositions = 6; });
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(hot2, 0x7F);
    EXPECT_EQ(hot7, 0x78);
    EXPECT_EQ(text7, 0x78);
    EXPECT_EQ(menu, 5);
    EXPECT_EQ(item, 0);
    EXPECT_EQ(Beeps(), 2);
}

TEST_F(Pulldown, MenuStateFollowsFilesAndIntegration) {
    struct Case {
        int fileState, fileType, ms;
        int close, olist, runOList, slow, test, fastA, fastB;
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
    korvelin::MENUBUILD(k);
    for (const Case& c : cases) {
        k.files.FileState = static_cast<korvelin::FilesOpen>(c.fileState);
        k.files.FileType = static_cast<korvelin::HeaderKind>(c.fileType);
        k.instrument.board.IntegrationMs = c.ms;
        korvelin::MENUSTATE(k);
        const korvelin::Menu& file = k.menu.menu[1];
        const korvelin::Menu& run = k.menu.menu[3];
        std::string label = std::to_string(c.fileState) + "/" + std::to_string(c.fileType) + "/" + std::to_string(c.ms);
        EXPECT_EQ(file.item[2].enabled, c.close) << label;
        EXPECT_EQ(file.item[3].enabled, c.olist) << label;
        EXPECT_EQ(file.item[4].enabled, 0) << label;   // the separator
        EXPECT_EQ(run.item[3].enabled, c.runOList) << label;
        EXPECT_EQ(run.item[4].enabled, c.slow) << label;
        EXPECT_EQ(run.item[5].enabled, c.test) << label;
        EXPECT_EQ(run.item[6].enabled, c.fastA) << label;
        EXPECT_EQ(run.item[7].enabled, c.fastB) << label;
        EXPECT_EQ(k.menu.menu[5].item[8].enabled, 1) << label;
    }
}

TEST_F(Pulldown, FilterNamesFromTheFile) {
    korvelin::MENUBUILD(k);
    const korvelin::Menu& filters = k.menu.menu[5];
    EXPECT_EQ(filters.item[1].text, "U");
    EXPECT_EQ(filters.item[6].text, "Clear");
    EXPECT_EQ(filters.item[10].text, "10");
    EXPECT_EQ(filters.item[10].hot, 2);
    EXPECT_EQ(filters.width, 7);
    EXPECT_EQ(screen.RowText(1), std::string(korvelin::MenuBarText));
}

TEST_F(Pulldown, ShortFilterFileKeepsTheBuiltInTexts) {
    std::filesystem::remove(s.Dir() / "FILTERS.CFG");
    s.WriteFile("filters.cfg", "*names\r\nHa 656,1\r\n* more\r\nU-2 (x),1\r\n");
    korvelin::MENUBUILD(k);
    const korvelin::Menu& filters = k.menu.menu[5];
    EXPECT_EQ(filters.item[1].text, "Ha 656");
    EXPECT_EQ(filters.item[2].text, "U-2 (x)");
    EXPECT_EQ(filters.item[3].text, " 3 ");
    EXPECT_EQ(filters.item[10].text, "10 ");
    EXPECT_EQ(korvelin::FILTERLETTERS(k, 1), "Ha");
    EXPECT_EQ(korvelin::FILTERLETTERS(k, 2), "Ux");
}

TEST_F(Pulldown, FilterFindSearchesOnlyTheFirstSix) {
    s.WriteFile("FILTERS.CFG", "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nX,1\r\nHalpha,1\r\nY,1\r\nZ,1\r\n");
    korvelin::MENUBUILD(k);
    EXPECT_EQ(korvelin::FILTERFIND(k, "V"), 3);
    EXPECT_EQ(korvelin::FILTERFIND(k, "Halpha"), 0);
    EXPECT_EQ(korvelin::FILTERFIND(k, "Z"), 0);
    EXPECT_EQ(korvelin::FILTERFIND(k, "lea"), 6);
}

TEST_F(Pulldown, LongFilterNameWidensThePullDown) {
    s.WriteFile("FILTERS.CFG", "U,1\r\nHydrogen-Alp,1\r\nV,1\r\nR,1\r\nI,1\r\nC,1\r\n7,1\r\n8,1\r\n9,1\r\n10,1\r\n");
    int corner = 0;
    s.script().AltTap().Type("e").Do([&](platform::Platform&) {
        corner = static_cast<unsigned char>(Ch(screen, 2, 44));
    }).Type("h");
    RunMenu();
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(k.menu.menu[5].width, 14);
    EXPECT_EQ(corner, 0xBF);
    EXPECT_EQ(menu, 5);
    EXPECT_EQ(item, 2);
    EXPECT_EQ(k.menu.menu[5].item[2].text, "Hydrogen-Alp");   // trimmed again after the run
}

TEST_F(Pulldown, TrapsWaitUntilTheMenuHasReturned) {
    int servedDuringMenu = -1;
    bool inMenu = false;
    s.io.keyboard.SetTrap(platform::Trap::F1, [&] { servedDuringMenu = inMenu ? 1 : 0; });
    s.io.keyboard.TrapOn(platform::Trap::F1, true);
    s.script().AltTap().F(1).Escape();
    s.Run([&](platform::Platform& io) {
        korvelin::MENUBUILD(k);
        while (!korvelin::ALTHELD(k)) platform::Step(io, 0.05);
        inMenu = true;
        korvelin::MENURUN(k, menu, item);
        inMenu = false;
        platform::Step(io, 0);
    });
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(servedDuringMenu, 0);
    EXPECT_EQ(item, 0);
}

}  // namespace
