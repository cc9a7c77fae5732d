// The OList reader on lists as MARQUEL writes them and as observers edit them.
#include <gtest/gtest.h>

#include "korvelin/screen/fatal_screen.h"
#include "korvelin/files/olist_file.h"
#include "formats/olist_entry.h"
#include "platform/testing/scenario.h"
#include "tests/korvelin/tui/message_window.h"

namespace korvelin {
namespace {

using platform::testing::Scenario;

using korvelin_test::OpenMessageWindow;

// The two lines that stand before the first entry: the file's title and the column titles. Opening
// a list reads past both.
std::string Title(const std::string& name) {
    return "FILE=" + name + std::string(formats::OListTitleTail) + "\r\n" +
           std::string(formats::OListColumnTitles) + "\r\n";
}

std::string Entry(char catalog, std::string_view object, char filter) {
    return formats::OListEntryLine(catalog, object, filter) + "\r\n";
}

// Reads entries until the list says it is at its end (at most a bound).
std::vector<OListEntry> ReadAll(Korvelin& k) {
    // The bound of 50 makes a list that never reports its end show up as a wrong number of entries
    // instead of a test that hangs.
    std::vector<OListEntry> entries;
    while (!AtEndOfOList(k) && entries.size() < 50) entries.push_back(ReadOListEntry(k));
    return entries;
}

// The fields as the reader returns them, with the object's padding blanks included in the
// comparison.
struct Expected {
    const char* Catalog;
    const char* Object;
    const char* Filter;
};

void ExpectEntries(const std::vector<OListEntry>& got, const std::vector<Expected>& want) {
    // A differing count ends this helper before the loop can index past the end of got. It does
    // not end the test that called it.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_FALSE(got[i].Ended) << i;
        EXPECT_EQ(got[i].Catalog, want[i].Catalog) << i;
        EXPECT_EQ(got[i].Object, want[i].Object) << i;
        EXPECT_EQ(got[i].Filter, want[i].Filter) << i;
    }
}

TEST(OList, ReadsAListAsTheGeneratorWritesIt) {
    Scenario s;
    // Saved under the name as typed in the generator, in lower case; a
    // DOS editor's Ctrl-Z after the last line ends the file.
    s.WriteFile("night1.ols", Title("night1.ols") + Entry('A', "M31", 'U') + Entry('A', "M31", 'B') +
                                  Entry('A', "M31", 'V') + Entry('V', "RCasLongName", 'U') +
                                  Entry('V', "RCasLongName", 'B') + Entry('V', "RCasLongName", 'V') +
                                  Entry(' ', "SKY", 'V') + "\x1a");
    s.script().When("Enter OList name:").Type("night1\r");
    // Meant for the last OpenOList. The call in between finds a list open and reports that without
    // asking for a name, so two answers serve three calls.
    s.script().When("Enter OList name:").Type("other\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        // With no list open the call only tells the user and leaves FileState as it was.
        RequireOList(k);
        EXPECT_TRUE(io.Screen.Contains("You must open an OList first!"));
        EXPECT_EQ(k.Files.FileState, FilesOpen::Nothing);

        OpenOList(k);
        EXPECT_TRUE(io.Screen.Contains("OList NIGHT1.OLS opened."));
        EXPECT_TRUE(k.Files.OListOpen);
        EXPECT_EQ(k.Files.FileState, FilesOpen::OList);
        // Objects come back ten characters wide: M31 gets seven blanks, and the twelve letters of
        // RCasLongName are cut to RCasLongNa. The Ctrl-Z adds no eighth entry.
        ExpectEntries(ReadAll(k), {{"A", "M31       ", "U"},
                                   {"A", "M31       ", "B"},
                                   {"A", "M31       ", "V"},
                                   {"V", "RCasLongNa", "U"},
                                   {"V", "RCasLongNa", "B"},
                                   {"V", "RCasLongNa", "V"},
                                   {" ", "SKY       ", "V"}});
        // Used up, the list stays open at its end.
        EXPECT_TRUE(AtEndOfOList(k));
        // Cleared by hand to show that RequireOList sets the state again from the list that is
        // still open, even though its entries are used up.
        k.Files.FileState = FilesOpen::Nothing;
        RequireOList(k);
        EXPECT_EQ(k.Files.FileState, FilesOpen::OList);
        OpenOList(k);
        EXPECT_TRUE(io.Screen.Contains("An OList is already open!"));

        CloseOList(k);
        EXPECT_FALSE(k.Files.OListOpen);
        // A closed list counts as being at its end, so a loop that reads until the end stops at
        // once.
        EXPECT_TRUE(AtEndOfOList(k));
        // No file has the name typed this time. The failure is told in the window and the run goes
        // on, with no list marked as open.
        OpenOList(k);
        EXPECT_TRUE(io.Screen.Contains("That OList does not exist!"));
        EXPECT_FALSE(k.Files.OListOpen);
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
}

TEST(OList, HandEditedLines) {
    Scenario s;
    // A title holding a comma does not shift the entries; blanks after the
    // filter letter give a blank filter; a comma ends the entry and the rest
    // of its line starts the next one; a short last line ends the list.
    s.WriteFile("EDITED.OLS", "FILE=a,b.ols     ;USED AS SCHEDULE FOR OBJECTS\r\n"
                              "CAT OBJECT     FLT\r\n"
                              " c M42          B\r\n"
                              " A M31          V   \r\n"
                              " F M13          B,x\r\n"
                              " V RCAS         R\r\n"
                              " A M1\r\n");
    // The name is typed with its extension here and without it in the other tests; both ways find
    // the .OLS file.
    s.script().When("Enter OList name:").Type("edited.ols\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        OpenOList(k);
        std::vector<OListEntry> got = ReadAll(k);
        // Must hold before the lines below take the first four entries and look at the fifth.
        ASSERT_EQ(got.size(), 5u);
        // The small c comes back as C. After B the comma leaves x, CR and LF in front of the next
        // line. Counted from that x, the second character, the CR, becomes the catalog, characters
        // 4 to 13 become the object " V RCAS   ", and the R at the end is the filter.
        ExpectEntries({got.begin(), got.begin() + 4}, {{"C", "M42       ", "B"},
                                                        {"A", "M31       ", " "},
                                                        {"F", "M13       ", "B"},
                                                        {"\r", " V RCAS   ", "R"}});
        // The short line is still read as an entry, and only its Ended mark tells that it holds
        // none.
        EXPECT_TRUE(got[4].Ended);
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
}

TEST(OList, BlankLastLineEndsTheList) {
    Scenario s;
    s.WriteFile("B.OLS", Title("B.OLS") + Entry('A', "M31", 'V') + "\r\n");
    s.script().When("Enter OList name:").Type("b\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        OpenOList(k);
        std::vector<OListEntry> got = ReadAll(k);
        // The end is not seen ahead of the blank line: AtEndOfOList is still false after the first
        // entry, and one more read returns an entry marked Ended. A caller has to check that mark
        // before using the fields.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].Filter, "V");
        EXPECT_TRUE(got[1].Ended);
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
}

TEST(OList, FewerThanTwoLinesIsFatal) {
    // One title line, then none at all. Opening needs both title lines, so either file runs out
    // inside OpenOList, before any entry is asked for.
    for (const char* contents : {"FILE=ONE.OLS     ;USED AS SCHEDULE FOR OBJECTS\r\n", ""}) {
        Scenario s;
        s.WriteFile("ONE.OLS", contents);
        s.script().When("Enter OList name:").Type("one\r");
        int status = s.Run([&](platform::Platform& io) {
            Korvelin k(io);
            OpenMessageWindow(k);
            OpenOList(k);
            // Reached only if OpenOList returns, which it must not do for these files.
            ADD_FAILURE() << "the list was taken as open";
        });
        EXPECT_EQ(s.Failure, "");
        EXPECT_EQ(status, ExitStatus::Fatal);
        EXPECT_TRUE(s.screen().Contains("Fatal error in execution:"));
        // The text the error table gives for PastEnd: running out of title lines is a listed
        // failure and ends the program.
        EXPECT_TRUE(s.screen().Contains("Input past end of file"));
    }
}

}  // namespace
}  // namespace korvelin
