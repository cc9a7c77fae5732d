// FILTERS.CFG: the tables start-up takes, and the ones it refuses with the
// line and the form that was expected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/startup.h"
#include "korvelin/lines/filter_table.h"
#include "platform/testing/scenario.h"
#include "formats/text.h"

namespace korvelin {
namespace {

using platform::testing::Scenario;

// The cases below cut this text by byte. Each of the first five lines is five bytes long, so
// substr(5) starts at B, substr(10) at V and substr(20) at I; a longer early entry would shift
// every cut. The last line is nine bytes: dropping nine leaves nine filters, dropping four leaves
// "Blank" without its comma and position. Positions count from 1, so ND,2 marks the D and Blank,5
// the k.
const std::string Ten = "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nND,2\r\nH-alpha,3\r\nBlank,5\r\n";

// Every call has a Scenario of its own, so no file or open channel of one case reaches the next.
FilterTable Read(const std::string& contents) {
    Scenario s;
    s.WriteFile("FILTERS.CFG", contents);
    return ReadFilterTable(s.Files, AcquisitionFiles::FiltersChannel);
}

TEST(FilterTable, TakesWhatThePartDescribes) {
    struct Case {
        const char* Name;
        std::string Contents;
    } cases[] = {
        {"ten lines", Ten},
        {"a comment first, others between and after", "* the wheel\r\n" + Ten.substr(0, 20) + "* more\r\n" +
                                                          Ten.substr(20) + "* the end, with a comma after ten\r\n"},
        {"blanks before items, line feeds only", "  U, 1\nB,1\nV,1\nR,1\nI,1\nClear,1\nDark,1\nND,2\nH-alpha,3\nBlank,5"},
        {"two filters on one line", "U,1,B,1\r\n" + Ten.substr(10)},
        {"a number with text after it", "U,1st\r\n" + Ten.substr(5)},
    };
    for (const Case& c : cases) {
        FilterTable table = Read(c.Contents);
        EXPECT_TRUE(table.Opened) << c.Name;
        EXPECT_EQ(table.Error, "") << c.Name;
        // The entries are indexed below, so a wrong count has to end the test here rather than
        // read past the end.
        ASSERT_EQ(table.Entries.size(), 10u) << c.Name;
        // The second entry shows that neither a leading comment nor two filters on one line
        // shifted the order.
        EXPECT_EQ(table.Entries[1].Name, "B") << c.Name;
        EXPECT_EQ(table.Entries[9].Name, "Blank") << c.Name;
        EXPECT_EQ(table.Entries[9].Hot, 5) << c.Name;
    }
}

TEST(FilterTable, RefusesWhatIsNoTableOfTenFilters) {
    struct Case {
        std::string Contents;
        // Compared whole, with its closing comma: the text in Expected continues the sentence.
        const char* Error;
    } cases[] = {
        {"", "Line 1: the file ends after 0 of the ten filters,"},
        {"* only a comment\r\n", "Line 2: the file ends after 0 of the ten filters,"},
        {Ten.substr(0, Ten.size() - 9), "Line 10: the file ends after 9 of the ten filters,"},
        {Ten.substr(0, Ten.size() - 4) + "\r\n", "Line 11: the file ends before the hot-letter position of filter 10,"},
        // A comma lost: the next line's name is taken for the position.
        {"U 1\r\n" + Ten.substr(4), "Line 1: filter 1, \"U 1\", lacks the position of its hot letter,"},
        {"U,0\r\n" + Ten.substr(4), "Line 1: filter 1, \"U\", lacks the position of its hot letter,"},
        {"U,2\r\n" + Ten.substr(4), "Line 1: filter 1, \"U\", lacks the position of its hot letter,"},
        // A comment holding a comma: its rest is taken for a filter.
        {"* U, B and V\r\n" + Ten, "Line 1: filter 1, \"B and V\", lacks the position of its hot letter,"},
        {"U,1\r\n\r\n" + Ten.substr(4), "Line 2: filter 2 has no name,"},
    };
    for (const Case& c : cases) {
        FilterTable table = Read(c.Contents);
        EXPECT_EQ(table.Error, c.Error) << c.Contents;
        // Only the messages about too few filters contain "of the ten". A file that ends after the
        // tenth name lacks just a position, so it gets the form of a single entry.
        EXPECT_EQ(table.Expected, std::string(c.Error).find("of the ten") != std::string::npos
                                      ? "expected: ten filters, each a name, a comma and a position within it (U,1)."
                                      : "expected: the name, a comma and a position within the name, as in U,1.");
    }
}

TEST(FilterTable, StartUpEndsOnTheRefusingScreen) {
    Scenario s;
    s.WriteFile("FILTERS.CFG", "");
    s.CopyFromSource("site/DPARMS.CFG");
    Korvelin k(s.Io);
    EXPECT_EQ(s.Run([&](platform::Platform&) { StartUp(k); }), ExitStatus::BadConfiguration);
    // The second and third rows are the table's Error and Expected, as the cases above have them
    // for an empty file.
    const std::vector<std::string> rows = {
        "Fatal error: The file FILTERS.CFG cannot be used.",
        "Line 1: the file ends after 0 of the ten filters,",
        "expected: ten filters, each a name, a comma and a position within it (U,1).",
        "",
        "Correct the file with any standard text editor and start KORVELIN again.",
    };
    // Screen rows count from 1, hence i + 1; trimming the padding lets the blank fourth row equal
    // "".
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(formats::TrimRight(s.screen().RowText(static_cast<int>(i) + 1)), rows[i]);
    // The refusal must also leave the channel closed.
    EXPECT_FALSE(s.Io.Files.IsOpen(AcquisitionFiles::FiltersChannel));
}

}  // namespace
}  // namespace korvelin
