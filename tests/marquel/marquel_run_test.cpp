// Whole runs of the generator on the scripted console: configuration, the
// list file, blocks and objects, and the file written byte for byte.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/resource.h>

#include "marquel/configuration.h"
#include "marquel/marquel.h"
#include "platform/testing/scenario.h"
#include "formats/text.h"

namespace {

using platform::testing::Scenario;

// Plays complete runs of marquel::Run on a scripted console and compares the files left in the
// scenario's directory byte for byte. The fixture's helpers queue questions with their answers, so
// a test reads in the order of the dialogue: list name, filter sequence, kind of block, objects,
// then STOP for a further block or END. Nothing is played until RunMarquel, and Do steps look at
// the screen or the files midway, before later steps change them. Two tests lower the process's
// file size limit during a run to make writing fail. The last part calls ReadConfiguration alone,
// with one configuration file per case.
const std::string JohnsonCfg = "* filter system\r\nJOHNSON\r\n";
const std::string StandardCfg = "* filter system\r\nSTANDARD\r\n";

// Pass the name as the program forms it, such as NIGHT1.OLS for a typed "Night1", because the
// first title line repeats it. The entries follow directly after these two lines.
std::string Titles(const std::string& name) {
    return "FILE=" + name + "     ;USED AS SCHEDULE FOR OBJECTS\r\nCAT OBJECT     FLT\r\n";
}

class MarquelRun : public ::testing::Test {
protected:
    Scenario S;
    // Refers into S, so S must stay declared above it: members are initialised in the order of
    // their declaration.
    platform::testing::ScriptedConsole& K = S.script();

    // An empty listName sends a bare Enter, which chooses DEFAULT.OLS. If the file exists already,
    // the program asks about replacing it next, and the test has to queue that answer itself
    // before calling Sequence.
    void Start(const std::string& cfg, const std::string& listName) {
        S.WriteFile("MARQUEL.CFG", cfg);
        K.When("Press any key to continue").Type(" ").When("OList File Name:  ").Type(listName + "\r");
    }
    // The sequence is a typed line and ends with a carriage return; the confirmation takes a
    // single key, so "y" is sent without one.
    void Sequence(const std::string& typed) {
        K.When("Filter sequence to use:  ").Type(typed + "\r").When("Is this okay? <[Y]/N>").Type("y");
    }
    void Ordinary() { K.When("differential photometry block <[Y]/N>?  ").Type("n\r"); }
    // The bare Enter takes the default, Y, of the first question. The star names must be given in
    // the order in which the program asks: variable, comparison, check.
    void Differential(const std::string& compCat, const std::string& variable, const std::string& comparison,
                      const std::string& check) {
        K.When("differential photometry block <[Y]/N>?  ").Type("\r");
        K.When("both in COMP.CAT <[Y]/N>?  ").Type(compCat + "\r");
        K.When("Variable star:  ").Type(variable + "\r");
        K.When("Comparison star:  ").Type(comparison + "\r");
        K.When("Check star:  ").Type(check + "\r");
    }
    // Serves for commands as well as for names that raise no catalog question, such as sky entries
    // or the stars of a block in COMP.CAT.
    void Command(const std::string& typed) { K.When("Next Object:>  ").Type(typed + "\r"); }
    // Fits a name that has no catalog on offer. For a repeated name the prompt reads "Catalog [F]:
    // ", which does not contain the text awaited here, so such steps are queued by hand.
    void Object(const std::string& typed, const std::string& catalog) {
        Command(typed);
        K.When("Catalog:  ").Type(catalog + "\r");
    }
    // Checks that the script met no failure and was used to its end, then hands the exit status to
    // the test.
    int RunMarquel() {
        int status = S.Run(marquel::Run);
        EXPECT_EQ(S.Failure, "");
        EXPECT_TRUE(S.Console.Finished());
        return status;
    }
};

// The typed "vb" becomes BV, so an object gives a B line and then a V line. An entry is a blank,
// the catalog letter, a blank, the name in ten columns, three blanks and the filter: 17
// characters, or 19 bytes with the line end.
TEST_F(MarquelRun, OrdinaryBlockWritesEachObjectThroughTheSequenceByteForByte) {
    Start(JohnsonCfg, "T.OLS");
    Sequence("vb");
    Ordinary();
    Object("Vega", "a");
    Object("ALTAIR", "F");
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_EQ(S.ReadFile("T.OLS"), Titles("T.OLS") +
                                       " A VEGA         B\r\n"
                                       " A VEGA         V\r\n"
                                       " F ALTAIR       B\r\n"
                                       " F ALTAIR       V\r\n");
    EXPECT_TRUE(S.screen().Contains("xkR - v1.2"));
}

TEST_F(MarquelRun, BannerThenTheListFileUnderTheNameKorvelinFindsItBy) {
    // Takes the configuration file from the source tree instead of a constant, so this run also
    // shows that the program can read that file.
    S.CopyFromSource("site/MARQUEL.CFG");
    std::string banner;
    // The banner is copied before the key is sent, while it is still on the screen.
    K.When("Press any key to continue").Do([&](platform::Platform& io) { banner = io.Screen.Text(); }).Type("x");
    K.When("OList File Name:  ").Type("Night1\r").When("File NIGHT1.OLS opened.");
    Sequence("v");
    Ordinary();
    Command("s");
    Command("end");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_NE(banner.find("* The OList Generator for the PMX control software *"), std::string::npos);
    EXPECT_EQ(formats::TrimRight(S.screen().RowText(1)), "OList saved as NIGHT1.OLS (1 entry).");
    EXPECT_EQ(S.screen().RowText(2).substr(0, 10), "xkR - v1.2");
    // The name File > OList makes of "Night1": capitals and the OLS extension.
    EXPECT_FALSE(S.Exists("Night1"));
    EXPECT_EQ(S.ReadFile("NIGHT1.OLS"), Titles("NIGHT1.OLS") + "   SKY          V\r\n");
}

// An existing list is never lost to its name being typed: MARQUEL asks, an
// empty answer keeps it, and a list agreed to be replaced stays whole until
// the new one holds an entry; ending without one leaves it as it was.
TEST_F(MarquelRun, AnExistingListStaysWholeUntilTheNewListHoldsAnEntry) {
    const std::string old = Titles("DEFAULT.OLS") + " A VEGA         V\r\n A ALTAIR       V\r\n";
    S.WriteFile("DEFAULT.OLS", old);
    Start(JohnsonCfg, "");
    // Enter keeps the old list and brings an offer of DEFAULT2.OLS. Typing "default" instead names
    // the same file once more, so the question about replacing it has to come again.
    K.When("DEFAULT.OLS already exists.  Replace it <Y/[N]>?  ").Type("\r");
    K.When("OList File Name [DEFAULT2.OLS]:  ").Type("default\r");
    K.When("DEFAULT.OLS already exists.  Replace it <Y/[N]>?  ").Type("y\r");
    std::string seen[2];
    // First look: the user has agreed to the replacement, yet the old contents must still be there
    // after the file is reported as opened.
    K.When("File DEFAULT.OLS opened.").Do([&](platform::Platform&) { seen[0] = S.ReadFile("DEFAULT.OLS"); });
    Sequence("bv");
    Ordinary();
    Command("STOP");   // an empty block: still nothing to replace the old list with
    Sequence("v");
    Ordinary();
    Object("DENEB", "a");
    // Second look: DENEB has been entered, but its block is not finished. The old list gives way
    // when END writes the block, not when the object is typed.
    K.When("Next Object:>  ").Do([&](platform::Platform&) { seen[1] = S.ReadFile("DEFAULT.OLS"); });
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_EQ(seen[0], old);
    EXPECT_EQ(seen[1], old);
    EXPECT_EQ(S.ReadFile("DEFAULT.OLS"), Titles("DEFAULT.OLS") + " A DENEB        V\r\n");
}

TEST_F(MarquelRun, EndingWithoutAnEntryLeavesAReplacedListAsItWas) {
    const std::string old = Titles("DELCEP.OLS") + " V DEL CEP      V\r\n";
    // The run names the list DELCEP.OLS, and the file must still be found; the check at the end
    // reads it under its lower-case name.
    S.WriteFile("delcep.ols", old);   // found in any letter case
    Start(JohnsonCfg, "DelCep");
    K.When("DELCEP.OLS already exists.  Replace it <Y/[N]>?  ").Type("Yes\r");
    Sequence("v");
    Ordinary();
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_EQ(S.ReadFile("delcep.ols"), old);
    EXPECT_TRUE(S.screen().Contains("Nothing entered: DELCEP.OLS is left as it was."));
}

// Keeping an existing list offers a free name beside it; Enter takes it.
TEST_F(MarquelRun, KeepingAnExistingListOffersAFreeName) {
    const std::string night = Titles("NIGHT.OLS") + " A VEGA         V\r\n";
    const std::string second = Titles("NIGHT2.OLS") + " A DENEB        V\r\n";
    S.WriteFile("NIGHT.OLS", night);
    // The lower-case file makes NIGHT2.OLS count as taken, so the next free name on offer is
    // NIGHT3.OLS.
    S.WriteFile("night2.ols", second);
    Start(JohnsonCfg, "night");
    K.When("NIGHT.OLS already exists.  Replace it <Y/[N]>?  ").Type("n\r");
    K.When("OList File Name [NIGHT3.OLS]:  ").Type("\r");
    Sequence("v");
    Ordinary();
    Object("ALTAIR", "a");
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_EQ(S.ReadFile("NIGHT.OLS"), night);
    EXPECT_EQ(S.ReadFile("night2.ols"), second);
    EXPECT_EQ(S.ReadFile("NIGHT3.OLS"), Titles("NIGHT3.OLS") + " A ALTAIR       V\r\n");
    EXPECT_TRUE(S.screen().Contains("OList saved as NIGHT3.OLS (1 entry)."));
}

TEST_F(MarquelRun, RepeatedNameOffersItsCatalogAndBadLettersAreAskedAgain) {
    Start(StandardCfg, "R.OLS");
    Sequence("v");
    Ordinary();
    // The x is refused with a message and the catalog is asked again without an offer, since no
    // letter has been accepted yet.
    Object("VEGA", "x");
    K.When("Catalog must be A, F, S, C, V, or M.").When("Catalog:  ").Type("f\r");
    // Matches VEGA regardless of case and offers its F, which Enter takes.
    Command("vega");
    K.When("Catalog [F]:  ").Type("\r");
    Command("EG");   // a part of VEGA
    // An offered letter can be overruled. The entry keeps the typed name EG; the match with VEGA
    // only supplied the offer.
    K.When("Catalog [F]:  ").Type("s\r");
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_EQ(S.ReadFile("R.OLS"), Titles("R.OLS") +
                                       " F VEGA         V\r\n"
                                       " F VEGA         V\r\n"
                                       " S EG           V\r\n");
}

TEST_F(MarquelRun, SkyEntriesGetABlankCatalogWithoutAQuestion) {
    Start(StandardCfg, "S.OLS");
    Sequence("v");
    Ordinary();
    // The short forms s, n and l stand for SKY, SKYNEXT and SKYLAST, and the full word works too.
    // No catalog answer is queued, so a question here would keep the next "Next Object" prompt
    // from appearing and fail the run.
    Command("s");
    Command("n");
    Command("l");
    Command("SkyNext");
    // The first ten characters are "M 13 LONG" and a blank, which is why four blanks stand before
    // the V in the file.
    Object("M 13 long name", "M");
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_EQ(S.ReadFile("S.OLS"), Titles("S.OLS") +
                                       "   SKY          V\r\n"
                                       "   SKYNEXT      V\r\n"
                                       "   SKYLAST      V\r\n"
                                       "   SKYNEXT      V\r\n"
                                       " M M 13 LONG    V\r\n");
}

// The list holds ten characters of a name: a cut is told, and a name the
// list would not tell from another one, in this block or an earlier one, is
// not added.
TEST_F(MarquelRun, CutNamesAreToldAndNamesTheListCannotTellApartAreRefused) {
    Start(StandardCfg, "C.OLS");
    Sequence("v");
    Ordinary();
    // Cut to ten characters this is "RR LYR COM". The next name, RR LYR COMP2, has the same first
    // ten and is refused before its catalog is asked, hence Command there instead of Object.
    Object("RR Lyr comp1", "c");
    std::string notes[3];
    K.When("Next Object:>  ").Do([&](platform::Platform& io) { notes[0] = io.Screen.RowText(18); });
    Command("RR LYR COMP2");
    // A row is 80 characters wide, so in the joined text row 19 starts at position 80. The checks
    // below take 58 characters of a row to stay clear of the Block Status window on the right.
    K.When("Next Object:>  ").Do([&](platform::Platform& io) {
        notes[1] = io.Screen.RowText(18) + io.Screen.RowText(19);
    });
    Object("VEGA", "a");
    // Starting a new block must not forget the names of the first one: the refusal that follows
    // compares with RR LYR COMP1 from there.
    Command("STOP");
    Sequence("v");
    Ordinary();
    Command("rr lyr com");   // what the list holds of RR LYR COMP1, typed as a name of its own
    K.When("Next Object:>  ").Do([&](platform::Platform& io) { notes[2] = io.Screen.RowText(18); });
    Object("RR LYR COMP1", "c");   // the same star again is no clash
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_EQ(formats::TrimRight(notes[0].substr(0, 58)), "In the list as \"RR LYR COM\" (ten characters).");
    EXPECT_EQ(formats::TrimRight(notes[1].substr(0, 58)), "Not added: it would be \"RR LYR COM\" in the list,");
    EXPECT_EQ(formats::TrimRight(notes[1].substr(80, 58)), "the same as RR LYR COMP1.");
    EXPECT_EQ(formats::TrimRight(notes[2].substr(0, 58)), "Not added: it would be \"RR LYR COM\" in the list,");
    // Three entries for five names typed: the two refused ones leave no line behind.
    EXPECT_EQ(S.ReadFile("C.OLS"), Titles("C.OLS") +
                                       " C RR LYR COM   V\r\n"
                                       " A VEGA         V\r\n"
                                       " C RR LYR COM   V\r\n");
}

TEST_F(MarquelRun, ADifferentialStarTheListCannotTellFromAnotherIsAskedAgain) {
    Start(StandardCfg, "K.OLS");
    Sequence("v");
    K.When("differential photometry block <[Y]/N>?  ").Type("\r");
    K.When("both in COMP.CAT <[Y]/N>?  ").Type("\r");
    K.When("Variable star:  ").Type("DY Peg\r");
    K.When("Comparison star:  ").Type("HD 218587a\r");
    K.When("Check star:  ").Type("HD 218587b\r");   // ten characters: not cut, no clash
    Command("v");
    Command("STOP");
    Sequence("v");
    K.When("differential photometry block <[Y]/N>?  ").Type("\r");
    K.When("both in COMP.CAT <[Y]/N>?  ").Type("\r");
    K.When("Variable star:  ").Type("DY Peg\r");
    // This name and the next share the ten characters "HD 2185870", so the check star is refused.
    // Only that question comes again; the variable and comparison stars stand.
    K.When("Comparison star:  ").Type("HD 2185870 A\r");
    K.When("Check star:  ").Type("HD 2185870 B\r");
    std::string refused;
    K.When("Give another name.").Do([&](platform::Platform& io) { refused = io.Screen.RowText(10) + io.Screen.RowText(11); });
    K.When("Check star:  ").Type("HD 2185871\r");
    std::string note;
    // The cut of the comparison star is told at the first object prompt of the block, after the
    // star questions are done.
    K.When("Next Object:>  ").Do([&](platform::Platform& io) { note = io.Screen.RowText(18); });
    Command("c");
    // The check star is written under the letter C like the comparison star, because the block is
    // in COMP.CAT.
    Command("k");
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_EQ(formats::TrimRight(refused.substr(0, 58)), "Not added: it would be \"HD 2185870\" in the list,");
    EXPECT_EQ(formats::TrimRight(refused.substr(80, 58)), "the same as HD 2185870 A.  Give another name.");
    EXPECT_EQ(formats::TrimRight(note.substr(0, 58)), "HD 2185870 A is \"HD 2185870\" in the list (ten characters).");
    EXPECT_EQ(S.ReadFile("K.OLS"), Titles("K.OLS") +
                                       " V DY Peg       V\r\n"
                                       " C HD 2185870   V\r\n"
                                       " C HD 2185871   V\r\n");
}

TEST_F(MarquelRun, FixRemovesTheLastObjectAndRefusesOnAnEmptyBlock) {
    Start(JohnsonCfg, "F.OLS");
    Sequence("bv");
    Ordinary();
    Command("fix");
    // This message waits for a key, so a blank is sent before the dialogue goes on.
    K.When("You have not entered an Object yet!").Type(" ");
    Object("VEGA", "A");
    Object("ALTAIR", "F");
    // Takes back ALTAIR as a whole object: neither its B line nor its V line may reach the file,
    // while VEGA stays.
    Command("Fix");
    Object("DENEB", "A");
    Command("");        // nothing happens
    Command("eNd");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_EQ(S.ReadFile("F.OLS"), Titles("F.OLS") +
                                       " A VEGA         B\r\n"
                                       " A VEGA         V\r\n"
                                       " A DENEB        B\r\n"
                                       " A DENEB        V\r\n");
}

TEST_F(MarquelRun, DifferentialBlockInCompCatWritesTheStarsAsTyped) {
    Start(StandardCfg, "D.OLS");
    Sequence("bv");
    // Star names keep the case in which they are typed, unlike the names in an ordinary block. The
    // check star is cut to "HD 99999 l" in the file.
    Differential("y", "rr Lyr", "HD 12345", "HD 99999 long name");
    std::string settings[4], help[3];
    // Reads the star names beside their command letters in rows 4 to 6, from column 22. After "V:
    // " and the like, the 15 characters leave 12 for the name, so the check star shows as "HD
    // 99999 lon".
    K.When("Next Object:>  ").Do([&](platform::Platform& io) {
        for (int r = 0; r < 3; ++r) help[r] = io.Screen.RowText(4 + r).substr(21, 15);
    });
    Command("V");
    Command("c");
    Command("K");
    Command("S");
    Command("X");      // ignored
    Command("42");     // ignored
    Command("var");    // taken by its first letter
    Command("Stop");
    Sequence("v");
    // The star names are shown in Current Settings with their colons in column 23.
    K.When("differential photometry block <[Y]/N>?  ").Type("y\r").When("both in COMP.CAT").Do(
        [&](platform::Platform& io) {
            // Rows 2 to 5 are read before the new star names are asked, so they show the second
            // block's sequence V together with the stars of the first block.
            for (int r = 0; r < 4; ++r) settings[r] = io.Screen.RowText(2 + r);
        }).Type("\r");
    // Only the comparison star gets a new name; the last entry in the file shows that c2 has taken
    // the place of HD 12345.
    K.When("Variable star:  ").Type("\r").When("Comparison star:  ").Type("c2\r").When("Check star:  ").Type("\r");
    Command("c");
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_EQ(S.ReadFile("D.OLS"), Titles("D.OLS") +
                                       " V rr Lyr       B\r\n"
                                       " V rr Lyr       V\r\n"
                                       " C HD 12345     B\r\n"
                                       " C HD 12345     V\r\n"
                                       " C HD 99999 l   B\r\n"
                                       " C HD 99999 l   V\r\n"
                                       "   SKY          B\r\n"
                                       "   SKY          V\r\n"
                                       " V rr Lyr       B\r\n"
                                       " V rr Lyr       V\r\n"
                                       " C c2           V\r\n");
    EXPECT_EQ(help[0], "V: rr Lyr      ");
    EXPECT_EQ(help[1], "C: HD 12345    ");
    EXPECT_EQ(help[2], "K: HD 99999 lon");
    // The start positions differ because the labels are aligned at their colons: 16 characters
    // from position 7 and 21 from position 2 both put the colon at position 22, which is column
    // 23.
    EXPECT_EQ(settings[0].substr(7, 25), "Filter Sequence:  V      ");
    EXPECT_EQ(settings[1].substr(4, 29), "Variable Star Name:  rr Lyr  ");
    EXPECT_EQ(settings[2].substr(2, 35), "Comparison Star Name:  HD 12345    ");
    EXPECT_EQ(settings[3].substr(7, 30), "Check Star Name:  HD 99999 lon");
}

TEST_F(MarquelRun, DifferentialBlockOutsideCompCatAsksTheComparisonAndCheckLetters) {
    Start(StandardCfg, "N.OLS");
    Sequence("v");
    // With "n" for COMP.CAT the variable star still gets V without a question, but the comparison
    // and check stars ask for a letter.
    Differential("n", "DY Peg", "Comp", "Chk");
    Command("v");
    Command("C");
    K.When("Catalog:  ").Type("s\r");
    Command("C");
    // The letter given for the comparison star is offered the next time it is chosen. The check
    // star below has its own first question, without an offer.
    K.When("Catalog [S]:  ").Type("\r");
    Command("k");
    K.When("Catalog:  ").Type("a\r");
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_EQ(S.ReadFile("N.OLS"), Titles("N.OLS") +
                                       " V DY Peg       V\r\n"
                                       " S Comp         V\r\n"
                                       " S Comp         V\r\n"
                                       " A Chk          V\r\n");
}

TEST_F(MarquelRun, StopAndEndRightAwayWriteOnlyTheTitles) {
    Start(JohnsonCfg, "");
    Sequence("bv");
    Ordinary();
    // Ends an empty block, which adds nothing to the list; the next block can then be started and
    // ended in the same way.
    Command("STOP");
    K.When("New Block");
    Sequence("ubv");
    Ordinary();
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    // A new list gets its title lines even without entries, whereas an existing list to be
    // replaced is left alone in that case.
    EXPECT_EQ(S.ReadFile("DEFAULT.OLS"), Titles("DEFAULT.OLS"));
}

TEST_F(MarquelRun, BlockStatusShowsTheSevenNewestObjects) {
    Start(StandardCfg, "B.OLS");
    Sequence("v");
    Ordinary();
    // The names are 22 characters long and differ in the fifth, so their first ten differ and none
    // is refused as a clash.
    for (int i = 1; i <= 8; ++i) Object("STAR" + std::to_string(i) + "WITHAVERYLONGNAME", "A");
    std::string rows[8];
    K.When("Next Object:>  ").Do([&](platform::Platform& io) {
        // rows[0] is screen row 16 and rows[7] is row 23. The newest object stands at the bottom,
        // so STAR8 is in rows[7], STAR2 in rows[1], and STAR1 has left the window.
        for (int r = 0; r < 8; ++r) rows[r] = io.Screen.RowText(16 + r).substr(59);
    });
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_EQ(rows[7].substr(1, 19), "STAR8WITHAVERYLONGN");
    EXPECT_EQ(rows[1].substr(1, 19), "STAR2WITHAVERYLONGN");
    EXPECT_EQ(rows[7][20], '\xBA');   // the frame stays whole
}

TEST_F(MarquelRun, TheHundredAndFirstObjectIsRefused) {
    Start(StandardCfg, "H.OLS");
    Sequence("v");
    Ordinary();
    for (int i = 0; i < 100; ++i) Command("s");
    // The 101st object: it gets a message that waits for a key, and no SKYNEXT line may appear in
    // the file.
    Command("n");
    K.When("A block holds at most 100 objects.").Type(" ");
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    std::string expected = Titles("H.OLS");
    for (int i = 0; i < 100; ++i) expected += "   SKY          V\r\n";
    EXPECT_EQ(S.ReadFile("H.OLS"), expected);
}

TEST_F(MarquelRun, FailedTitleLinesAskTheNameAgainWithoutTheBanner) {
    // The directory NODIR does not exist, so the title lines cannot be written and the name must
    // be asked again.
    Start(JohnsonCfg, "NODIR\\X.OLS");
    K.When("Error writing to file.  Press any key to continue...").Type(" ");
    bool bannerAgain = true;
    K.When("OList File Name:  ").Do([&](platform::Platform& io) { bannerAgain = io.Screen.Contains("Marquel"); });
    K.Type("GOOD.OLS\r");
    Sequence("v");
    Ordinary();
    Command("s");
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_FALSE(bannerAgain);
    EXPECT_EQ(S.ReadFile("GOOD.OLS"), Titles("GOOD.OLS") + "   SKY          V\r\n");
}

// Limits the size of every file this process writes, as a full disk does.
class FileSizeLimit {
public:
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead, and the program under test can react to it.
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // Restores limit and signal handler however the test ends; otherwise later tests and gtest's
    // own output files would be held to the small limit.
    ~FileSizeLimit() {
        Lift();
        std::signal(SIGXFSZ, old_);
    }
    void Set(rlim_t bytes) {
        rlimit limit = saved_;
        // Lowers the soft limit alone. The hard limit keeps its value, because a process without
        // privileges could not raise it again in Lift.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    void Lift() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
    void (*old_)(int) = SIG_DFL;
};

TEST_F(MarquelRun, DiskFullWhileWritingABlockMovesTheWholeListToAnotherFile) {
    FileSizeLimit limit;
    Start(JohnsonCfg, "FULL.OLS");
    Sequence("bv");
    Ordinary();
    Object("VEGA", "A");
    // Room for the title lines, three entries and a part of the fourth: the
    // second block cannot be written.
    K.Do([&](platform::Platform&) { limit.Set(Titles("FULL.OLS").size() + 3 * 19 + 7); });
    // Writes the first block: two entries of 19 bytes, 38 in all, fit into the 64 bytes left after
    // the titles. With the second block the list would need 76, so the write at END fails.
    Command("STOP");
    K.When("New Block");
    Sequence("bv");
    Ordinary();
    Object("ALTAIR", "F");
    Command("END");
    // The limit is lifted while the error message is showing, before the new name is typed, so
    // that SAFE.OLS can be written.
    K.When("Error writing to file.  Press any key to continue...").Do([&](platform::Platform&) { limit.Lift(); });
    K.Type(" ").When("OList File Name:  ").Type("SAFE.OLS\r");
    EXPECT_EQ(RunMarquel(), 0);
    // Repeats the lifting in case the script stopped before its Do step, so the limit is gone
    // before the checks below.
    limit.Lift();
    // The new file holds both blocks, including the one already written to FULL.OLS, and its title
    // line carries the new name.
    EXPECT_EQ(S.ReadFile("SAFE.OLS"), Titles("SAFE.OLS") +
                                          " A VEGA         B\r\n"
                                          " A VEGA         V\r\n"
                                          " F ALTAIR       B\r\n"
                                          " F ALTAIR       V\r\n");
    // The full disk kept the list as the first block left it: whole entries only.
    EXPECT_EQ(S.ReadFile("FULL.OLS"), Titles("FULL.OLS") +
                                          " A VEGA         B\r\n"
                                          " A VEGA         V\r\n");
}

TEST_F(MarquelRun, NoRoomAtAllLeavesNoEmptyListBehind) {
    FileSizeLimit limit;
    // Start is not used here because the limit has to fall at the banner: late enough for both
    // files to be written and read, early enough to stop the first title lines.
    S.WriteFile("MARQUEL.CFG", JohnsonCfg);
    S.WriteFile("OLD.OLS", Titles("OLD.OLS") + " A VEGA         V\r\n");
    K.When("Press any key to continue").Do([&](platform::Platform&) { limit.Set(0); }).Type(" ");
    K.When("OList File Name:  ").Type("EMPTY.OLS\r");
    K.When("Error writing to file.  Press any key to continue...").Type(" ");
    // Agreeing to replace an existing list writes nothing yet, so the dialogue goes on in spite of
    // the zero limit. The error comes at END, when the first entry is to be written.
    K.When("OList File Name:  ").Type("OLD.OLS\r");
    K.When("Replace it <Y/[N]>?  ").Type("y\r");
    Sequence("v");
    Ordinary();
    Command("s");
    Command("END");
    K.When("Error writing to file.  Press any key to continue...").Do([&](platform::Platform&) { limit.Lift(); });
    K.Type(" ").When("OList File Name:  ").Type("ROOM.OLS\r");
    EXPECT_EQ(RunMarquel(), 0);
    // The failed attempt must leave no file under the new name, while OLD.OLS keeps its former
    // contents.
    EXPECT_FALSE(S.Exists("EMPTY.OLS"));
    EXPECT_EQ(S.ReadFile("OLD.OLS"), Titles("OLD.OLS") + " A VEGA         V\r\n");
    EXPECT_EQ(S.ReadFile("ROOM.OLS"), Titles("ROOM.OLS") + "   SKY          V\r\n");
}

// A device or a link typed as the list's name is never written through.
TEST_F(MarquelRun, AListNameThatIsNotARegularFileIsAskedAgain) {
    Start(JohnsonCfg, "LINK.OLS");
    // Files can still be arranged after Start, since the queued steps are not played before
    // RunMarquel.
    S.WriteFile("victim", "precious");
    std::filesystem::create_symlink(S.Dir() / "victim", S.Dir() / "LINK.OLS");
    K.When("LINK.OLS is not a plain file: the list cannot go there.");
    // The refusal waits for no key: the name prompt follows the message directly.
    K.When("OList File Name:  ").Type("REAL.OLS\r");
    Sequence("v");
    Ordinary();
    Command("END");
    EXPECT_EQ(RunMarquel(), 0);
    EXPECT_EQ(S.ReadFile("victim"), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(S.Dir() / "LINK.OLS"));
    EXPECT_EQ(S.ReadFile("REAL.OLS"), Titles("REAL.OLS"));
}

struct ConfigCase {
    const char* Name;
    // May differ from MARQUEL.CFG: the Missing case writes OTHER.CFG, so that a file is there but
    // not the one looked for.
    const char* File;
    const char* Contents;        // nullptr: no file
    std::int16_t System;         // 0: the critical-error screen
    std::vector<std::string> Rows;  // rows 2 onwards of the critical-error screen
};

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.Name; }

class Configuration : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(Configuration, DecidesTheFilterSystemOrStops) {
    const ConfigCase& c = GetParam();
    Scenario s;
    if (c.Contents) s.WriteFile(c.File, c.Contents);
    marquel::Marquel m(s.Io);
    int status = s.Run([&](platform::Platform&) { marquel::ReadConfiguration(m); });
    EXPECT_EQ(s.Failure, "");
    // On the critical-error path the member must still be 0, so no filter system is chosen from a
    // bad file.
    EXPECT_EQ(m.FilterSystem, c.System);
    // A case that settles the system ends here; the checks below apply to the error screen and
    // exit status 1.
    if (c.System != 0) {
        EXPECT_EQ(status, 0);
        return;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(formats::TrimRight(s.screen().RowText(1)), "Critical error in execution:");
    // Compares just the rows a case lists, starting at row 2 below the heading. Trailing blanks
    // are trimmed from the screen, so the expected rows must have none.
    for (std::size_t i = 0; i < c.Rows.size(); ++i) {
        EXPECT_EQ(formats::TrimRight(s.screen().RowText(static_cast<int>(i) + 2)), c.Rows[i]) << i;
    }
}

// Kept as a named constant because ConfigCase stores a bare pointer to the text; c_str() of a
// temporary would dangle by the time the test runs.
const std::string LongDecidingLine = std::string(2000, 'x') + "\r\n";

// The first line without a leading * decides, in any letter case, and the rest is ignored: Johnson
// wins over a STANDARD below it, and a single S is enough for Standard. An empty line counts as
// the deciding line too, so the JOHNSON after it is not reached. The names in the comment lines of
// the last case do not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, Configuration,
    ::testing::Values(
        ConfigCase{"CommentsThenLowerCaseStandard", "MARQUEL.CFG", "* one\r\n*two\r\nstandard\r\n",
                   marquel::FilterSystem::Standard, {}},
        ConfigCase{"JohnsonFollowedByOtherWords", "MARQUEL.CFG", "Johnson, as at the 16-inch\r\nSTANDARD\r\n",
                   marquel::FilterSystem::Johnson, {}},
        ConfigCase{"NameInAnyCaseAndBareLineFeeds", "marquel.cfg", "*c\nS\n",
                   marquel::FilterSystem::Standard, {}},
        ConfigCase{"EmptyDecidingLine", "MARQUEL.CFG", "* filter system\r\n\r\nJOHNSON\r\n", 0,
                   {"Invalid line in MARQUEL.CFG", "", " should be JOHNSON or STANDARD."}},
        ConfigCase{"OtherWord", "MARQUEL.CFG", "VISUAL\r\n", 0,
                   {"Invalid line in MARQUEL.CFG", "VISUAL", " should be JOHNSON or STANDARD."}},
        // A long line is shown cut to the row: the heading stays on the screen.
        ConfigCase{"LongLine", "MARQUEL.CFG", LongDecidingLine.c_str(), 0,
                   {"Invalid line in MARQUEL.CFG", std::string(80, 'x'), " should be JOHNSON or STANDARD."}},
        ConfigCase{"Missing", "OTHER.CFG", "JOHNSON\r\n", 0,
                   {"MARQUEL.CFG cannot be opened.",
                    " It must be in the observing directory and hold a line JOHNSON or STANDARD."}},
        ConfigCase{"OnlyComments", "MARQUEL.CFG", "* JOHNSON\r\n* STANDARD\r\n", 0,
                   {"MARQUEL.CFG ends before its deciding line.",
                    " After its * comment lines it must hold a line JOHNSON or STANDARD."}}),
    [](const ::testing::TestParamInfo<ConfigCase>& param) { return std::string(param.param.Name); });

}  // namespace
