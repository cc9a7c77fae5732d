// What the help viewer makes of a help file before it shows a page.
#include "korvelin/files/help_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "korvelin/helpfile/help_file.h"

namespace korvelin {
namespace {

// Builds the bytes of a help file from its records, each taking 123 bytes in the file.
std::string Image(const std::vector<std::string>& records) { return HelpFileBytes(records); }

HelpFileLayout Examine(const std::string& bytes) {
    // The check gets only the head of the file, with the size of the whole passed separately. A
    // file shorter than the head is passed entire.
    return ExamineHelpFile(std::string_view(bytes).substr(0, HelpHeadBytes), bytes.size());
}

TEST(HelpFileCheck, FindsThePagesOrSaysHowTheFileIsDamaged) {
    // 999 is 8 records of 123 bytes and 15 bytes more, so the size alone condemns the file,
    // whatever the bytes are. The fixed seed makes them the same in each run.
    std::string randomBytes(999, '\0');
    std::mt19937 random(15);
    for (char& c : randomBytes) c = static_cast<char>(random());
    std::string longRecord = Image({"1.1 >A<", "@T> page", "@EO"});
    // The first two bytes of a record hold its length, low byte first: 1 + 2 * 256 = 513. The
    // other 121 of the 123 bytes are all that the text can fill.
    longRecord[0] = '\x01';
    longRecord[1] = '\x02';
    // Ten topic records push the page record to place 11. The search stops after record 10, so the
    // file is reported as having no page record although one follows.
    std::vector<std::string> tenTopics;
    for (int g = 1; g <= 10; ++g) tenTopics.push_back(std::to_string(g) + ".1 >T<");
    tenTopics.push_back("@T> page");

    struct Case {
        const char* Name;
        std::string Bytes;
        std::string Problem;
        // The number of the first page record, counted from 1: two topics before it give 3. It
        // stays 0 when the check ends before finding one, and keeps its value when the damage is
        // found in a topic afterwards.
        int PagesFrom;
    } cases[] = {
        {"two topics", Image({"1.1 >A<", "2.2 >B<", "@T> first", "a", "b", "@EO"}), "", 3},
        {"empty", "", "is empty.", 0},
        {"all NUL", std::string(5 * HelpRecordLength, '\0'), "is damaged: no page record (@T>) in records 1 to 5.", 0},
        {"random bytes", randomBytes, "is damaged: its size is not whole 123-byte records.", 0},
        {"a length beyond the record", longRecord, "is damaged: record 1 claims 513 bytes (121 at most).", 0},
        {"no page marker", Image({"1.1 >A<", "no page marker"}), "is damaged: no page record (@T>) in records 1 to 2.", 0},
        {"ten topics", Image(tenTopics), "is damaged: no page record (@T>) in records 1 to 10.", 0},
        {"a topic without its title", Image({"1.1 A", "@T> page", "@EO"}), "is damaged: topic record 1 has no >title<.", 2},
        {"a topic beyond the last page", Image({"1.40 >A<", "@T> page", "@EO"}), "is damaged: topic 1 leads outside the pages.", 2},
    };
    for (const Case& c : cases) {
        HelpFileLayout layout = Examine(c.Bytes);
        EXPECT_EQ(layout.Problem, c.Problem) << c.Name;
        EXPECT_EQ(layout.PagesFrom, c.PagesFrom) << c.Name;
    }
    // Every record counts, not only the pages: two topics, the page marker, two lines of text and
    // the end marker.
    EXPECT_EQ(Examine(cases[0].Bytes).Records, 6);
}

// The help file built from our own help source can be shown.
TEST(HelpFileCheck, TheShippedHelpCanBeShown) {
    std::ifstream in(std::string(KM_SOURCE_DIR) + "/site/KORVELIN.HLP.src", std::ios::binary);
    std::ostringstream source;
    source << in.rdbuf();
    HelpCompileResult help = CompileHelp(source.str());
    // A source that does not compile stops the test here, since its records would say nothing
    // about the check.
    ASSERT_EQ(help.Error, "");
    HelpFileLayout layout = Examine(HelpFileBytes(help.Records));
    EXPECT_EQ(layout.Problem, "");
    EXPECT_EQ(layout.Records, static_cast<int>(help.Records.size()));
}

}  // namespace
}  // namespace korvelin
