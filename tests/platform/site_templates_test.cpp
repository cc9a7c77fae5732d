// Where the installed shared files are found, and korvelin --init's copy of
// the site templates into an observing directory: nothing overwritten,
// nothing half-written, the report saying what happened to each file.
#include "platform/site_templates.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/install_dirs.h"
#include "platform/shared_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class SharedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "km-shared-XXXXXX").string();
        Root = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(Root); }

    void Write(const fs::path& file, const std::string& contents) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
    }
    std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // An installed tree: PREFIX/bin beside PREFIX/share/korvelin.
    fs::path Share(const fs::path& prefix) { return prefix / "bin" / DataDirectoryFromBin; }

    fs::path Root;
};

TEST_F(SharedFiles, BesideTheProgramFirstThenTheConfiguredDirectory) {
    fs::path staged = Root / "stage", configured = Root / "configured" / "share" / "korvelin";
    fs::create_directories(staged / "bin");
    fs::create_directories(configured);

    // Nothing beside the program: only the configured one.
    EXPECT_EQ(SharedFileDirectories(staged / "bin", configured), std::vector<fs::path>{configured});

    fs::create_directories(Share(staged));
    std::vector<fs::path> both = SharedFileDirectories(staged / "bin", configured);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE(fs::equivalent(both[0], Share(staged)));
    EXPECT_EQ(both[1], configured);

    // The same directory both ways is looked in once; a missing one not at all.
    EXPECT_EQ(SharedFileDirectories(staged / "bin", Share(staged)).size(), 1u);
    EXPECT_TRUE(SharedFileDirectories(Root / "nowhere" / "bin", Root / "none").empty());

    // A file is found in any letter case, in the first directory that has it.
    Write(configured / "KORVELIN.HLP", "configured");
    EXPECT_EQ(FindSharedFile("korvelin.hlp", both), configured / "KORVELIN.HLP");
    Write(Share(staged) / "korvelin.hlp", "staged");
    EXPECT_EQ(Read(FindSharedFile("KORVELIN.HLP", both)), "staged");
    EXPECT_TRUE(FindSharedFile("MISSING.HLP", both).empty());
}

TEST_F(SharedFiles, InitCopiesTheTemplatesAndKeepsWhatIsThere) {
    fs::path share = Root / "share";
    Write(share / "DPARMS.CFG", "Standard\r\n");
    Write(share / "FILTERS.CFG", "U,1\r\n");
    Write(share / "DEFAULT.OLS", "FILE=DEFAULT.OLS\r\n");
    Write(share / "KORVELIN.HLP", "help");
    Write(share / "KORVELIN.HLP.src", "source");
    fs::path night = Root / "nights" / "one";
    Write(night / "filters.cfg", "my own filters\r\n");

    // An empty first source is passed over for the one with the templates.
    fs::create_directories(Root / "empty");
    TemplateReport report = CopySiteTemplates(night, {Root / "empty", share});
    EXPECT_TRUE(report.Complete()) << report.Error;
    EXPECT_EQ(report.Source, share);
    ASSERT_EQ(report.Files.size(), 3u);
    EXPECT_EQ(Read(night / "DPARMS.CFG"), "Standard\r\n");
    EXPECT_EQ(Read(night / "DEFAULT.OLS"), "FILE=DEFAULT.OLS\r\n");
    EXPECT_EQ(Read(night / "filters.cfg"), "my own filters\r\n");
    EXPECT_FALSE(fs::exists(night / "FILTERS.CFG"));
    EXPECT_FALSE(fs::exists(night / "KORVELIN.HLP"));      // read from the shared directory
    EXPECT_FALSE(fs::exists(night / "KORVELIN.HLP.src"));

    std::ostringstream text;
    WriteTemplateReport(text, night, report);
    EXPECT_EQ(text.str(), "Observing directory " + night.string() + ", from the templates in " + share.string() +
                              ":\n"
                              "  wrote DEFAULT.OLS\n"
                              "  wrote DPARMS.CFG\n"
                              "  kept  FILTERS.CFG (a file of that name is already there)\n");

    // Again: everything is kept, nothing changes.
    Write(night / "DPARMS.CFG", "NightMode\r\n");
    report = CopySiteTemplates(night, {share});
    EXPECT_TRUE(report.Complete());
    for (const TemplateCopy& f : report.Files) EXPECT_EQ(f.Outcome, TemplateCopy::Outcome::Kept) << f.Name;
    EXPECT_EQ(Read(night / "DPARMS.CFG"), "NightMode\r\n");
}

TEST_F(SharedFiles, InitRefusesWithoutTemplatesOrDirectory) {
    TemplateReport none = CopySiteTemplates(Root / "night", {Root / "a", Root / "b"});
    EXPECT_FALSE(none.Complete());
    EXPECT_EQ(none.Error, "no site templates were found (looked in " + (Root / "a").string() + ", " +
                              (Root / "b").string() + ")");
    EXPECT_FALSE(fs::exists(Root / "night"));

    Write(Root / "share" / "DPARMS.CFG", "Standard\r\n");
    Write(Root / "a-file", "");
    TemplateReport blocked = CopySiteTemplates(Root / "a-file" / "night", {Root / "share"});
    EXPECT_FALSE(blocked.Complete());
    EXPECT_NE(blocked.Error.find("cannot make the directory"), std::string::npos) << blocked.Error;
    EXPECT_TRUE(blocked.Files.empty());
}

}  // namespace
}  // namespace platform
