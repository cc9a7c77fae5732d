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
        dir = mkdtemp(pattern.data());
    }
    ~MkHelp() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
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
        fs::path errors = dir / "stderr.txt";
        std::string command = std::string("'") + KM_BIN_DIR + "/korvelin-mkhelp' '" + source.string() + "' '" +
                              output.string() + "' 2>'" + errors.string() + "'";
        int status = std::system(command.c_str());
        said = Get(errors);
        fs::remove(errors);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path dir;
    std::string said;
};

TEST_F(MkHelp, BuildsAHelpFileOfWholeRecords) {
    Put(dir / "HELP.SRC", Good);
    ASSERT_EQ(Run(dir / "HELP.SRC", dir / "KORVELIN.HLP"), 0) << said;
    std::string bytes = Get(dir / "KORVELIN.HLP");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.size() % 123, 0u);
    EXPECT_NE(bytes.find(">First<"), std::string::npos);
}

// Sources that are no help source are refused at once, without reading
// them to their (possibly absent) end.
TEST_F(MkHelp, RefusesWhatIsNotAHelpSource) {
    fs::create_directory(dir / "DIR.SRC");
    ASSERT_EQ(mkfifo((dir / "FIFO.SRC").c_str(), 0600), 0);
    // A sparse gigabyte without a line end.
    int fd = open((dir / "HUGE.SRC").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
    close(fd);

    struct Case {
        fs::path source;
        const char* why;
    } cases[] = {
        {dir / "DIR.SRC", "not a regular file"},
        {dir / "FIFO.SRC", "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir / "HUGE.SRC", "line 1: longer than 4096 bytes"},
        {dir / "MISSING.SRC", "cannot be read"},
        {dir / "EMPTY.SRC", "no topic"},
        {dir / "CR.SRC", "no topic"},
        {dir / "WIDE.SRC", "line 2: a page line shows 77 characters"},
    };
    Put(dir / "EMPTY.SRC", "");
    Put(dir / "CR.SRC", "\r\r\r");
    Put(dir / "WIDE.SRC", "TOPIC >Wide<\n" + std::string(77, 'w') + "\n");
    Put(dir / "KORVELIN.HLP", "the old help file");
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.source, dir / "KORVELIN.HLP"), 1) << c.source;
        EXPECT_NE(said.find(c.why), std::string::npos) << c.source << ": " << said;
        EXPECT_EQ(Get(dir / "KORVELIN.HLP"), "the old help file") << c.source;
    }
}

// An output that is not a regular file is never written through or
// replaced; nor is a link planted where the old tool put its temporary file.
TEST_F(MkHelp, RefusesAnOutputThatIsNotARegularFile) {
    Put(dir / "HELP.SRC", Good);
    Put(dir / "victim", "precious");
    fs::create_symlink(dir / "victim", dir / "LINK.HLP");
    fs::create_symlink("/dev/null", dir / "NULL.HLP");
    ASSERT_EQ(mkfifo((dir / "FIFO.HLP").c_str(), 0600), 0);
    for (const char* output : {"LINK.HLP", "NULL.HLP", "FIFO.HLP"}) {
        EXPECT_EQ(Run(dir / "HELP.SRC", dir / output), 1) << output;
        EXPECT_NE(said.find("not a regular file"), std::string::npos) << output << ": " << said;
    }
    EXPECT_TRUE(fs::is_symlink(dir / "LINK.HLP"));
    EXPECT_TRUE(fs::is_symlink(dir / "NULL.HLP"));
    EXPECT_TRUE(fs::is_fifo(dir / "FIFO.HLP"));

    fs::create_symlink(dir / "victim", dir / "KORVELIN.HLP.new");
    ASSERT_EQ(Run(dir / "HELP.SRC", dir / "KORVELIN.HLP"), 0) << said;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "KORVELIN.HLP")));
    EXPECT_EQ(Get(dir / "victim"), "precious");
}

// The source is never the output, under whatever name it is reached.
TEST_F(MkHelp, RefusesToWriteOverItsSource) {
    Put(dir / "HELP.SRC", Good);
    fs::create_symlink(dir / "HELP.SRC", dir / "LINK.SRC");
    fs::create_hard_link(dir / "HELP.SRC", dir / "HARD.SRC");
    fs::create_directory_symlink(dir, dir / "here");
    for (fs::path output : {dir / "HELP.SRC", dir / "LINK.SRC", dir / "HARD.SRC", dir / "here" / "HELP.SRC"}) {
        EXPECT_EQ(Run(dir / "HELP.SRC", output), 1) << output;
        EXPECT_NE(said.find("it is the source"), std::string::npos) << output << ": " << said;
        EXPECT_EQ(Get(dir / "HELP.SRC"), Good) << output;
    }
    EXPECT_EQ(Run(dir / "LINK.SRC", dir / "HELP.SRC"), 1);
    EXPECT_EQ(Get(dir / "HELP.SRC"), Good);
}

}  // namespace
