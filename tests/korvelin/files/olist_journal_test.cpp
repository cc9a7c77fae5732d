// The OList journal: its text, and what it says against the files as they
// are found after a restart.
#include "korvelin/files/olist_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korvelin::CheckJournal;
using korvelin::Checksum;
using korvelin::JournalMatch;
using korvelin::OListJournal;

// Offset and PrefixHash are taken from these 33 bytes, so a case that alters or shortens them
// makes the prefix check fail. Line is what the run was adding right behind them.
const std::string Before = " FILENAME=DATA.RAW\r\n COUNTS ...\r\n";
const std::string Line = " 01-15-2026 21:00:04 A    COMP       V   3000      0      0      0   1 1                       \r\n";

// The list and data file as a run left them: entry 4 of 11 was going in
// after the bytes of Before.
OListJournal Journal() {
    OListJournal j;
    j.Olist = "NIGHT.OLS";
    j.OlistBytes = 500;
    j.OlistHash = 0x1234;
    j.Entries = 11;
    j.DataFile = "DATA.RAW";
    j.Entry = 4;
    j.Offset = Before.size();
    j.PrefixHash = Checksum(Before);
    j.LineBytes = Line.size();
    j.LineHash = Checksum(Line);
    return j;
}

// The same values as the journal, so each case below has to spell out just its one difference.
// Entry is zeroed because the place to resume must come from the journal: taken from here, Next
// could not be 4 or 5.
OListJournal Now() {
    OListJournal now = Journal();
    now.Entry = 0;
    return now;
}

TEST(OListJournal, TextReadsBackAndAnythingLessIsRefused) {
    OListJournal j = Journal();
    std::string text = korvelin::JournalText(j);
    OListJournal back;
    ASSERT_TRUE(korvelin::ParseJournal(text, back));
    // Comparing the two texts covers each field that is written out, including those not checked
    // singly below.
    EXPECT_EQ(korvelin::JournalText(back), text);
    EXPECT_EQ(back.Entry, 4);
    EXPECT_EQ(back.PrefixHash, j.PrefixHash);
    EXPECT_EQ(korvelin::JournalName("C:\\DATA\\NIGHT1.RAW"), "C:\\DATA\\NIGHT1.RAW.JNL");

    // Cuts from the line end before the key up to the line end after its value, so the
    // neighbouring lines stay properly separated. The key must not be on the first line, since it
    // is found by the line end in front of it.
    auto without = [&](const std::string& key) {
        std::size_t at = text.find("\r\n" + key + "=");
        std::size_t end = text.find("\r\n", at + 2);
        return text.substr(0, at) + text.substr(end);
    };
    // The 3 skips the two line-end characters and the equals sign: for ENTRY, 5 + 3 = 8 characters
    // on is where the old value starts.
    auto with = [&](const std::string& key, const std::string& value) {
        std::size_t at = text.find("\r\n" + key + "=") + key.size() + 3;
        return text.substr(0, at) + value + text.substr(text.find("\r\n", at));
    };
    // Entries run from 1 to the journal's 11, so 0 and 12 are the nearest values outside on either
    // side.
    const std::vector<std::string> refused = {
        "",
        text.substr(0, text.size() / 2),   // cut short by a power cut
        without("LINEHASH"),
        without("OLIST"),
        with("ENTRY", "0"),
        with("ENTRY", "12"),
        with("OFFSET", "-5"),
        with("OLISTHASH", "xyz"),
        text + "garbage\r\n",
    };
    for (std::size_t i = 0; i < refused.size(); ++i) EXPECT_FALSE(korvelin::ParseJournal(refused[i], back)) << i;
}

TEST(OListJournal, TheDataFileTellsWhetherTheNamedLineGotThere) {
    struct Case {
        const char* What;
        OListJournal Now;
        std::string Data;
        JournalMatch Match;
        // Compared for Resume alone; the 1 in the other rows is a filler.
        int Next;
    };
    auto changed = [](auto change) {
        OListJournal now = Now();
        change(now);
        return now;
    };
    // With the prefix intact, the bytes from Offset on decide: the full line there means entry 4
    // is done and 5 is next, anything else means 4 is taken again. The row starting with X keeps
    // the length, so the checksum alone can tell it apart.
    const std::vector<Case> cases = {
        {"line on the disk", Now(), Before + Line, JournalMatch::Resume, 5},
        {"line on the disk, more after it", Now(), Before + Line + "@\b" + Line, JournalMatch::Resume, 5},
        {"killed before the line", Now(), Before, JournalMatch::Resume, 4},
        {"killed before the line, then appended to", Now(), Before + "@\b", JournalMatch::Resume, 4},
        {"a part of the line", Now(), Before + Line.substr(0, 40), JournalMatch::Resume, 4},
        {"names in another case", changed([](OListJournal& n) { n.Olist = "night.ols"; n.DataFile = "data.raw"; }),
         Before + Line, JournalMatch::Resume, 5},
        {"another list", changed([](OListJournal& n) { n.Olist = "OTHER.OLS"; }), Before + Line,
         JournalMatch::OtherList, 1},
        {"another data file", changed([](OListJournal& n) { n.DataFile = "NIGHT2.RAW"; }), Before + Line,
         JournalMatch::OtherDataFile, 1},
        {"list of another size", changed([](OListJournal& n) { n.OlistBytes = 517; }), Before + Line,
         JournalMatch::ListChanged, 1},
        {"list edited in place", changed([](OListJournal& n) { n.OlistHash = 0x4321; }), Before + Line,
         JournalMatch::ListChanged, 1},
        {"data file shorter", Now(), Before.substr(0, 10), JournalMatch::DataChanged, 1},
        {"data file changed", Now(), "X" + Before.substr(1) + Line, JournalMatch::DataChanged, 1},
        {"data file missing, made anew", Now(), "", JournalMatch::DataChanged, 1},
    };
    for (const Case& c : cases) {
        korvelin::ResumePoint p = CheckJournal(Journal(), c.Now, c.Data);
        EXPECT_EQ(p.Match, c.Match) << c.What;
        if (c.Match == JournalMatch::Resume) {
            EXPECT_EQ(p.Next, c.Next) << c.What;
        }
    }

    // The last entry's line on the disk: nothing is left to do.
    OListJournal last = Journal();
    // Entry now equals Entries. With its line on the disk there is no entry 12 to go to; without
    // it, entry 11 is still to be done, so the same journal must resume.
    last.Entry = 11;
    EXPECT_EQ(CheckJournal(last, Now(), Before + Line).Match, JournalMatch::Finished);
    EXPECT_EQ(CheckJournal(last, Now(), Before).Match, JournalMatch::Resume);
}

}  // namespace
