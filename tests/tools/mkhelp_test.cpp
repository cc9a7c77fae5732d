// korvelin-mkhelp as the observer runs it: what it refuses to read, what it
// refuses to replace, and that a refusal leaves the old help file alone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string Good = "TOPIC >First<\nA page line.\n";

class MkHelp : public ::testing::Test {
protected:
    MkHelp() {
        std::string pattern = (fs::temp_directory_path() / "km-mkhelp-XXXXXX").string();
        Dir = mkdtemp(pattern.data());
    }
    ~MkHelp() override {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    void Put(const fs::path& path, const std::string& contents) { std::ofstream(path, std::ios::binary) << contents; }
    static std::string Get(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Runs the tool; its exit status, with what it said in said.
    int Run(const fs::path& source, const fs::path& output) {
        fs::path errors = Dir / "stderr.txt";
        std::string command = std::string("'") + KM_BIN_DIR + "/korvelin-mkhelp' '" + source.string() + "' '" +
                              output.string() + "' 2>'" + errors.string() + "'";
        int status = std::system(command.c_str());
        Said = Get(errors);
        fs::remove(errors);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path Dir;
    std::string Said;
};

TEST_F(MkHelp, BuildsAHelpFileOfWholeRecords) {
    Put(Dir / "HELP.SRC", Good);
    ASSERT_EQ(Run(Dir / "HELP.SRC", Dir / "KORVELIN.HLP"), 0) << Said;
    std::string bytes = Get(Dir / "KORVELIN.HLP");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.size() % 123, 0u);
    EXPECT_NE(bytes.find(">First<"), std::string::npos);
}

// Sources that are no help source are refused at once, without reading
// them to their (possibly absent) end.
TEST_F(MkHelp, RefusesWhatIsNotAHelpSource) {
    fs::create_directory(Dir / "DIR.SRC");
    ASSERT_EQ(mkfifo((Dir / "FIFO.SRC").c_str(), 0600), 0);
    // A sparse gigabyte without a line end.
    int fd = open((Dir / "HUGE.SRC").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
    close(fd);

    struct Case {
        fs::path Source;
        const char* Why;
    } cases[] = {
        {Dir / "DIR.SRC", "not a regular file"},
        {Dir / "FIFO.SRC", "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {Dir / "HUGE.SRC", "line 1: longer than 4096 bytes"},
        {Dir / "MISSING.SRC", "cannot be read"},
        {Dir / "EMPTY.SRC", "no topic"},
        {Dir / "CR.SRC", "no topic"},
        {Dir / "WIDE.SRC", "line 2: a page line shows 77 characters"},
    };
    Put(Dir / "EMPTY.SRC", "");
    Put(Dir / "CR.SRC", "\r\r\r");
    Put(Dir / "WIDE.SRC", "TOPIC >Wide<\n" + std::string(77, 'w') + "\n");
    Put(Dir / "KORVELIN.HLP", "the old help file");
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.Source, Dir / "KORVELIN.HLP"), 1) << c.Source;
        EXPECT_NE(Said.find(c.Why), std::string::npos) << c.Source << ": " << Said;
        EXPECT_EQ(Get(Dir / "KORVELIN.HLP"), "the old help file") << c.Source;
    }
}

// An output that is not a regular file is never written through or
// replaced; nor is a link planted where the old tool put its temporary file.
TEST_F(MkHelp, RefusesAnOutputThatIsNotARegularFile) {
    Put(Dir / "HELP.SRC", Good);
    Put(Dir / "victim", "precious");
    fs::create_symlink(Dir / "victim", Dir / "LINK.HLP");
    fs::create_symlink("/dev/null", Dir / "NULL.HLP");
    ASSERT_EQ(mkfifo((Dir / "FIFO.HLP").c_str(), 0600), 0);
    for (const char* output : {"LINK.HLP", "NULL.HLP", "FIFO.HLP"}) {
        EXPECT_EQ(Run(Dir / "HELP.SRC", Dir / output), 1) << output;
        EXPECT_NE(Said.find("not a regular file"), std::string::npos) << output << ": " << Said;
    }
    EXPECT_TRUE(fs::is_symlink(Dir / "LINK.HLP"));
    EXPECT_TRUE(fs::is_symlink(Dir / "NULL.HLP"));
    EXPECT_TRUE(fs::is_fifo(Dir / "FIFO.HLP"));

    fs::create_symlink(Dir / "victim", Dir / "KORVELIN.HLP.new");
    ASSERT_EQ(Run(Dir / "HELP.SRC", Dir / "KORVELIN.HLP"), 0) << Said;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Dir / "KORVELIN.HLP")));
    EXPECT_EQ(Get(Dir / "victim"), "precious");
}

// The source is never the output, under whatever name it is reached.
TEST_F(MkHelp, RefusesToWriteOverItsSource) {
    Put(Dir / "HELP.SRC", Good);
    fs::create_symlink(Dir / "HELP.SRC", Dir / "LINK.SRC");
    fs::create_hard_link(Dir / "HELP.SRC", Dir / "HARD.SRC");
    fs::create_directory_symlink(Dir, Dir / "here");
    for (fs::path output : {Dir / "HELP.SRC", Dir / "LINK.SRC", Dir / "HARD.SRC", Dir / "here" / "HELP.SRC"}) {
        EXPECT_EQ(Run(Dir / "HELP.SRC", output), 1) << output;
        EXPECT_NE(Said.find("it is the source"), std::string::npos) << output << ": " << Said;
        EXPECT_EQ(Get(Dir / "HELP.SRC"), Good) << output;
    }
    EXPECT_EQ(Run(Dir / "LINK.SRC", Dir / "HELP.SRC"), 1);
    EXPECT_EQ(Get(Dir / "HELP.SRC"), Good);
}

}  // namespace
