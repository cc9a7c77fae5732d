// The OList run, whole program runs on the virtual clock and the simulated
// board with the noise off, so every count is known.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/korvelin/control/observatory.h"

namespace {

using namespace observatory;

class Night : public ::testing::Test, protected Observatory {
protected:
    using Observatory::Run;

    // A run of the list's VEGA entries halted with F10 while its second is
    // taken ("halted" its comment); `whileHalted` once the halt is said.
    void HaltDuringTheSecondEntry(std::function<void()> whileHalted) {
        auto& script = S.script();
        ConfirmObject("1");
        script.When("1,000").F(10);
        script.When("Enter comments for observation: ").Type("halted\r");
        script.When("OList Halted.  Data was retained.").Do([whileHalted](platform::Platform&) { whileHalted(); });
    }
};

TEST_F(Night, OneObjectThroughThreeFiltersAsksOnceAndCommentsTheLastLine) {
    S.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry('A', "VEGA", 'B'), Entry('A', "VEGA", 'V')}));
    OpenFiles();
    RunOList();
    Header("y");
    auto& script = S.script();
    ConfirmObject("2");
    script.When("Enter comments for observation: ").Do([&](platform::Platform&) {
        // All six readings are in before the comments are asked.
        EXPECT_EQ(Board->GatesEnded(), 6u);
    });
    script.Type("nice\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    std::vector<std::string> expected = {
        RecordWithoutTime('A', "VEGA", " U", {1000, 1000, 0, 0}, 1, 1, ""),
        RecordWithoutTime('A', "VEGA", " B", {2000, 2000, 0, 0}, 1, 1, ""),
        RecordWithoutTime('A', "VEGA", " V", {3000, 3000, 0, 0}, 1, 1, "nice"),
    };
    EXPECT_EQ(Records(), expected);
}

TEST_F(Night, WithAutoObjectAndAutoSkyOffEveryEntryWaitsForAKey) {
    S.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry('A', "VEGA", 'B'), Entry('A', "VEGA", 'V')}));
    auto& script = S.script();
    // Toggle AutoObject (it goes off, AutoSky stays on), then Toggle AutoSky:
    // the last two items of the Run menu, reached from the first with Up.
    const std::string up = platform::ExtendedKey(platform::Scan::Up);
    script.When("Count Status").AltLetter('r').Key(up).Key(up).Enter().When("OFF");
    script.AltLetter('r').Key(up).Enter().Idle(1);
    OpenFiles();
    RunOList();
    Header("n");
    for (int entry = 0; entry < 3; ++entry) {
        script.When("Press any key to continue...").Type(" ");
        if (entry == 0) {
            ConfirmObject("1");
        }
    }
    script.When("Enter comments for observation: ").Type("\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    EXPECT_EQ(Records().size(), 3u);
}

TEST_F(Night, F10HaltsAfterTheEntryInProgressAndTheNextRunGoesOn) {
    S.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry('A', "VEGA", 'B'), Entry('A', "VEGA", 'V'),
                                    Entry('A', "VEGA", 'R')}));
    OpenFiles();
    RunOList();
    Header("n");
    HaltDuringTheSecondEntry([&] { EXPECT_EQ(Board->GatesEnded(), 2u); });
    RunOList();
    auto& script = S.script();
    script.When("Enter comments for observation: ").Type("done\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    std::vector<std::string> expected = {
        RecordWithoutTime('A', "VEGA", " U", {1000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('A', "VEGA", " B", {2000, 0, 0, 0}, 1, 1, "halted"),
        RecordWithoutTime('A', "VEGA", " V", {3000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('A', "VEGA", " R", {40000, 0, 0, 0}, 1, 1, "done"),
    };
    EXPECT_EQ(Records(), expected);
}

// A list edited while the run is halted is never read on as a mix of the
// old and the new: the change is noticed and the list runs from the top.
TEST_F(Night, AListEditedWhileHaltedRunsFromItsFirstEntry) {
    S.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry('A', "VEGA", 'B'), Entry('A', "VEGA", 'V')}));
    OpenFiles();
    RunOList();
    Header("n");
    HaltDuringTheSecondEntry([&] {
        S.WriteFile("NIGHT.OLS", OList({Entry('V', "DENEB", 'R'), Entry('V', "DENEB", 'U'),
                                        Entry('V', "DENEB", 'V'), Entry('V', "DENEB", 'B')}));
    });
    RunOList();
    auto& script = S.script();
    script.When("OList NIGHT.OLS has changed: it runs from its first entry.");
    ConfirmObject("1");
    script.When("Enter comments for observation: ").Type("new\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    std::vector<std::string> expected = {
        RecordWithoutTime('A', "VEGA", " U", {1000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('A', "VEGA", " B", {2000, 0, 0, 0}, 1, 1, "halted"),
        RecordWithoutTime('V', "DENEB", " R", {40000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('V', "DENEB", " U", {1000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('V', "DENEB", " V", {3000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('V', "DENEB", " B", {2000, 0, 0, 0}, 1, 1, "new"),
    };
    EXPECT_EQ(Records(), expected);
}

// A data file deleted during the run, made read-only or turned into a link
// takes no more lines, and none is lost: each goes to DATA.RAW.KPT, the
// message says so, and the run halts after the entry in progress (the
// program goes on) with its journal still naming the last line the data
// file holds.
TEST(DataFileLost, ReadingsGoBesideItAndTheRunHalts) {
    struct Case {
        const char* What;
        std::function<void(const std::filesystem::path&)> Spoil;
        const char* Message;
        bool Unattended = false;
    } cases[] = {
        {"deleted", [](const std::filesystem::path& p) { std::filesystem::remove(p); },
         "File DATA.RAW has gone: the reading is kept in DATA.RAW.KPT."},
        {"read-only", [](const std::filesystem::path& p) { chmod(p.c_str(), 0444); },
         "File DATA.RAW cannot be written to: the reading is kept in DATA.RAW.KPT."},
        {"a link", [](const std::filesystem::path& p) {
             std::filesystem::rename(p, p.string() + ".OLD");
             std::filesystem::create_symlink(p.string() + ".OLD", p);
         }, "File DATA.RAW is now a symbolic link: the reading is kept in DATA.RAW.KPT."},
        // Nobody there: the night halts rather than ending on the fatal screen.
        {"read-only, unattended", [](const std::filesystem::path& p) { chmod(p.c_str(), 0444); },
         "File DATA.RAW cannot be written to: the reading is kept in DATA.RAW.KPT.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Observatory o;
        Scenario& s = o.S;
        s.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry('A', "VEGA", 'B'), Entry('A', "VEGA", 'V'),
                                        Entry('A', "VEGA", 'R')}));
        auto& script = s.script();
        if (c.Unattended) script.When("Count Status").AltLetter('s').Type("u");
        o.OpenFiles();
        o.RunOList();
        o.Header("n");
        if (!c.Unattended) o.ConfirmObject("1");
        std::string before;
        // Entry 1's line is in the file while entry 2 is taken.
        script.When("2,000").Do([&](platform::Platform&) {
            before = s.ReadFile("DATA.RAW");
            c.Spoil(s.Dir() / "DATA.RAW");
        });
        if (!c.Unattended) script.When("Enter comments for observation: ").Type("last\r");
        script.When(c.Message).Idle(5);
        o.Exit();
        EXPECT_EQ(o.Run(), 0) << s.Failure;
        EXPECT_EQ(o.Board->GatesEnded(), 3u);
        std::vector<std::string> kept = Lines(s.ReadFile("DATA.RAW.KPT"));
        for (std::string& line : kept) line = WithoutTime(line);
        std::vector<std::string> expected = {
            RecordWithoutTime('A', "VEGA", " B", {2000, 0, 0, 0}, 1, 1, ""),
            RecordWithoutTime('A', "VEGA", " V", {3000, 0, 0, 0}, 1, 1, c.Unattended ? "" : "last"),
        };
        EXPECT_EQ(kept, expected);
        // Never made again without its header, never written behind a link.
        if (std::string(c.What) != "deleted") EXPECT_EQ(s.ReadFile("DATA.RAW"), before);
        else EXPECT_FALSE(s.Exists("DATA.RAW"));
        EXPECT_NE(s.ReadFile("DATA.RAW.JNL").find("\r\nENTRY=1\r\n"), std::string::npos) << s.ReadFile("DATA.RAW.JNL");
    }
}

TEST_F(Night, EntriesWithUnknownFiltersAreSkippedAndACutLineEndsTheList) {
    S.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'X'), Entry('A', "VEGA", 'Q')}) + " A VEG");
    OpenFiles();
    RunOList();
    Header("n");
    S.script().When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    EXPECT_EQ(Board->GatesEnded(), 0u);
    EXPECT_TRUE(Records().empty());
}

TEST_F(Night, WithAutoObjectOffAutoSkyGoesOnWithoutAKeyOnlyAfterASkyEntry) {
    S.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry(' ', "SKY", 'U'), Entry('A', "VEGA", 'B')}));
    auto& script = S.script();
    // Toggle AutoObject (the last but one item of the Run menu); AutoSky stays on.
    const std::string up = platform::ExtendedKey(platform::Scan::Up);
    script.When("Count Status").AltLetter('r').Key(up).Key(up).Enter().When("OFF");
    OpenFiles();
    RunOList();
    Header("n");
    auto questions = [&] {
        ConfirmObject("1");
    };
    // Before the first entry and after the star: a key. After the sky entry
    // the comments question comes at once; a pause there leaves the script stuck.
    script.When("Press any key to continue...").Type(" ");
    questions();
    script.When("Press any key to continue...").Type(" ");
    script.When("Enter comments for observation: ").Type("star\r");
    questions();
    script.When("Enter comments for observation: ").Type("sky\r");
    questions();
    script.When("Enter comments for observation: ").Type("end\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    std::vector<std::string> expected = {
        RecordWithoutTime('A', "VEGA", " U", {1000, 0, 0, 0}, 1, 1, "star"),
        RecordWithoutTime(' ', "SKY", " U", {1000, 0, 0, 0}, 1, 1, "sky"),
        RecordWithoutTime('A', "VEGA", " B", {2000, 0, 0, 0}, 1, 1, "end"),
    };
    EXPECT_EQ(Records(), expected);
}

TEST_F(Night, TheFirstObjectsCommentsComeWithTheNextEntryAndItsLineAfterTheNextInterval) {
    S.WriteFile("NIGHT.OLS", OList({Entry('A', "ALTAIR", 'U'), Entry('F', "DENEB", 'B')}));
    OpenFiles();
    RunOList();
    Header("n");
    auto& script = S.script();
    ConfirmObject("1");
    script.When("Enter comments for observation: ").Do([&](platform::Platform&) {
        // DENEB's entry has been read and its filter selected; nothing written yet.
        EXPECT_EQ(Board->GatesEnded(), 1u);
        EXPECT_EQ(Board->WheelPosition(), 2);
        EXPECT_TRUE(Records().empty());
    });
    script.Type("a\r").When("Enter Object name: [DENEB     ]").Enter().When("Enter Catalog: ").Enter();
    script.When("Enter new interval (1-4): ").Do([&](platform::Platform&) { EXPECT_TRUE(Records().empty()); });
    script.Type("1\r");
    script.When("Enter comments for observation: ").Do([&](platform::Platform&) {
        EXPECT_EQ(Board->GatesEnded(), 2u);
        EXPECT_EQ(Records(), std::vector<std::string>{RecordWithoutTime('A', "ALTAIR", " U", {1000, 0, 0, 0}, 1, 1, "a")});
    });
    script.Type("b\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    std::vector<std::string> expected = {
        RecordWithoutTime('A', "ALTAIR", " U", {1000, 0, 0, 0}, 1, 1, "a"),
        RecordWithoutTime('F', "DENEB", " B", {2000, 0, 0, 0}, 1, 1, "b"),
    };
    EXPECT_EQ(Records(), expected);
}

TEST_F(Night, ANameTypedAtTheObjectPromptMakesTheNextEntryOfItANewObject) {
    S.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry('A', "VEGA", 'B'), Entry('A', "VEGA", 'V')}));
    OpenFiles();
    RunOList();
    Header("n");
    auto& script = S.script();
    // "VEGA" typed has no trailing blanks, so the B entry's "VEGA      " is
    // another object; Enter there keeps the list's name and V follows unasked.
    script.When("Enter Object name: ").Type("VEGA\r").When("Enter Catalog: ").Enter();
    script.When("Enter new interval (1-4): ").Type("1\r");
    script.When("Enter comments for observation: ").Type("first\r");
    ConfirmObject("1");
    script.When("Enter comments for observation: ").Do([&](platform::Platform&) {
        EXPECT_EQ(Board->GatesEnded(), 3u);
    });
    script.Type("last\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    std::vector<std::string> expected = {
        RecordWithoutTime('A', "VEGA", " U", {1000, 0, 0, 0}, 1, 1, "first"),
        RecordWithoutTime('A', "VEGA", " B", {2000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('A', "VEGA", " V", {3000, 0, 0, 0}, 1, 1, "last"),
    };
    EXPECT_EQ(Records(), expected);
}

TEST_F(Night, ARunAfterTheListsEndOnlySaysItIsComplete) {
    S.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U')}));
    OpenFiles();
    RunOList();
    Header("n");
    auto& script = S.script();
    ConfirmObject("1");
    script.When("Enter comments for observation: ").Type("once\r").When("OList Complete.");
    // Another message first, so that the second "OList Complete." is the new run's.
    script.AltLetter('f').Type("l").When("An OList is already open!");
    RunOList();
    script.When("OList Complete.").Do([&](platform::Platform&) { EXPECT_EQ(Board->GatesEnded(), 1u); });
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    EXPECT_EQ(Records(), std::vector<std::string>{RecordWithoutTime('A', "VEGA", " U", {1000, 0, 0, 0}, 1, 1, "once")});
}

}  // namespace
