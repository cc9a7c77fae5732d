/*
 * Checks that a file is replaced as a whole or not at all, both in one call with ReplaceFile and
 * piece by piece with Begin, Write and Commit. Each test works in a scratch directory of its own,
 * sets the scene with plain streams and system calls, and then looks at what stands at the name.
 * Contents show what a reader would get, inode numbers show whether the entry itself was
 * exchanged, and the number of directory entries shows whether a temporary file was left behind.
 * Permissions and ownership of the old file are expected to carry over to the new one.
 */
#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

namespace fs = std::filesystem;
using Outcome = ReplaceOutcome;

class FileReplaceTest : public ::testing::Test {
protected:
    FileReplaceTest() {
        // mkdtemp writes the final name over the X's, so it needs a string it may change.
        std::string pattern = (fs::temp_directory_path() / "km-replace-XXXXXX").string();
        Dir = mkdtemp(pattern.data());
    }
    ~FileReplaceTest() override {
        // The error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    // The stream is a temporary and closes at the end of the statement, so the contents are on the
    // file when Put returns.
    void Put(const fs::path& path, const std::string& contents) {
        std::ofstream(path, std::ios::binary) << contents;
    }
    // A missing file reads as empty text here, so a test that must tell the two apart has to check
    // for existence as well.
    static std::string Get(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Hidden names count too, so a temporary file with a leading dot is noticed.
    int Entries() const {
        int n = 0;
        for ([[maybe_unused]] auto& entry : fs::directory_iterator(Dir)) ++n;
        return n;
    }
    fs::path Dir;
};

TEST_F(FileReplaceTest, NewAndExistingFilesGetTheirContentsAndModes) {
    fs::path fresh = Dir / "NEW.HLP";
    ASSERT_TRUE(ReplaceFile(fresh, "fresh").Ok());
    EXPECT_EQ(Get(fresh), "fresh");
    // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 a new file must get 0644.
    mode_t mask = umask(0);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);

    fs::path kept = Dir / "DPARMS.CFG";
    Put(kept, "old contents\r\n");
    // 0604 is not what a usual mask makes of 0666, so finding it afterwards means the mode came
    // from the old file.
    ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
    ASSERT_TRUE(ReplaceFile(kept, "new\r\n").Ok());
    EXPECT_EQ(Get(kept), "new\r\n");
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Entries(), 2);   // no temporary file left
}

TEST_F(FileReplaceTest, APieceByPieceReplacementAppearsOnlyWhenCommitted) {
    fs::path report = Dir / "NIGHT.CSV";
    Put(report, "old\n");
    {
        // The inner scope destroys the object without a Commit, which has to drop the half-written
        // text.
        FileReplacement abandoned;
        ASSERT_TRUE(abandoned.Begin(report).Ok());
        abandoned.Write("half of a new");
        EXPECT_EQ(Get(report), "old\n");
    }
    EXPECT_EQ(Get(report), "old\n");
    EXPECT_EQ(Entries(), 1) << "the temporary file of an abandoned replacement is removed";

    FileReplacement whole;
    ASSERT_TRUE(whole.Begin(report).Ok());
    for (int i = 0; i < 3; ++i) whole.Write("row\n");
    // Three writes are in, but until Commit a reader still gets the old file.
    EXPECT_EQ(Get(report), "old\n");
    ASSERT_TRUE(whole.Commit().Ok());
    EXPECT_EQ(Get(report), "row\nrow\nrow\n");
    EXPECT_EQ(Entries(), 1);
}

TEST_F(FileReplaceTest, OwnerAndGroupAreKept) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
    fs::path target = Dir / "DPARMS.CFG";
    Put(target, "observer's file\r\n");
    // The numbers need no matching accounts. Without the copying of owner and group, a file
    // rewritten by root would end up as root's.
    ASSERT_EQ(chown(target.c_str(), 4321, 8765), 0);
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFile(target, "rewritten by root\r\n").Ok());
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Get(target), "rewritten by root\r\n");
}

// Whatever stands at the name and is not a regular file stays as it was,
// and so does whatever a link points to.
TEST_F(FileReplaceTest, WhatIsNotARegularFileIsRefusedAndNeverFollowed) {
    fs::path victim = Dir / "victim";
    Put(victim, "precious");
    fs::create_symlink(victim, Dir / "LINK.HLP");
    fs::create_symlink("/dev/null", Dir / "NULL.HLP");
    fs::create_symlink(Dir / "nowhere", Dir / "DANGLING.HLP");
    // Opening a fifo for writing waits for a reader, so the refusal must come without such an open
    // or the test would hang.
    ASSERT_EQ(mkfifo((Dir / "FIFO.HLP").c_str(), 0600), 0);
    fs::create_directory(Dir / "DIR.HLP");

    for (const char* name : {"LINK.HLP", "NULL.HLP", "DANGLING.HLP", "FIFO.HLP", "DIR.HLP"}) {
        struct stat before {};
        // lstat describes the entry itself and not what a link points to, so the same inode and
        // mode afterwards mean the link, fifo or directory was left in place.
        ASSERT_EQ(lstat((Dir / name).c_str(), &before), 0) << name;
        ReplaceResult result = ReplaceFile(Dir / name, "intruder");
        EXPECT_EQ(result.Outcome, Outcome::NotRegular) << name;
        EXPECT_EQ(ReplaceFailureText(result), "not a regular file");
        struct stat after {};
        ASSERT_EQ(lstat((Dir / name).c_str(), &after), 0) << name;
        EXPECT_EQ(after.st_ino, before.st_ino) << name;
        EXPECT_EQ(after.st_mode, before.st_mode) << name;
    }
    EXPECT_EQ(Get(victim), "precious");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(fs::exists(Dir / "nowhere"));
    // The victim and the five refused entries, with no temporary file beside them.
    EXPECT_EQ(Entries(), 6);
}

TEST_F(FileReplaceTest, LinksPlantedAtTemporaryNamesAreNotFollowed) {
    fs::path victim = Dir / "victim";
    Put(victim, "precious");
    fs::path target = Dir / "KORVELIN.HLP";
    Put(target, "old");
    for (const char* planted : {"KORVELIN.HLP.new", ".KORVELIN.HLP.new", ".KORVELIN.HLP.XXXXXX", "KORVELIN.HLP.tmp"})
        fs::create_symlink(victim, Dir / planted);
    ASSERT_TRUE(ReplaceFile(target, "new").Ok());
    EXPECT_EQ(Get(target), "new");
    EXPECT_EQ(Get(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(target));
    // Victim, target and the four planted links: none was used up or removed, and nothing was
    // added.
    EXPECT_EQ(Entries(), 6);
}

// Limits the size of every file this process writes, as a full disk does.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, because SIGXFSZ would otherwise end the
    // process; ignored, it lets the write fail with EFBIG. Only the soft limit is lowered, so the
    // destructor may raise it again without being root.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the signal handling, the reverse of the constructor, so no
    // write meets the low limit with the old handler in force.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_);
    }

private:
    rlimit saved_{};
    void (*old_)(int) = SIG_DFL;
};

TEST_F(FileReplaceTest, AFailureLeavesTheOldFileByteForByte) {
    fs::path target = Dir / "DPARMS.CFG";
    // CR LF pairs, a Ctrl-Z and a last line without a line end would each show up any handling of
    // the contents as text.
    const std::string old = "* comment\r\nNightMode\r\n 0\r\nUT\r\n\x1a tail";
    Put(target, old);
    struct stat before {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    {
        // The limit holds for the whole process, so its scope covers just the one call. Of 4096
        // bytes only 16 fit, and the replacement breaks off midway.
        FileSizeLimit full(16);
        ReplaceResult result = ReplaceFile(target, std::string(4096, 'x'));
        EXPECT_EQ(result.Outcome, Outcome::Failed);
        EXPECT_EQ(result.Error, EFBIG);
    }
    EXPECT_EQ(Get(target), old);
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    // The same inode means the old file was never exchanged, not merely restored with equal
    // contents.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Entries(), 1);

    ReplaceResult missing = ReplaceFile(Dir / "NODIR" / "DPARMS.CFG", "x");
    EXPECT_EQ(missing.Outcome, Outcome::Failed);
    EXPECT_EQ(missing.Error, ENOENT);

    if (geteuid() != 0) {
        // Root may write anything; everyone else is held to the old file's permissions.
        ASSERT_EQ(chmod(target.c_str(), 0444), 0);
        // Renaming over a file needs write permission on the directory alone, so a read-only file
        // would not stop a bare rename; the replacement has to respect the old file's mode itself.
        EXPECT_EQ(ReplaceFile(target, "x").Error, EACCES);
        EXPECT_EQ(Get(target), old);
    }
}

}  // namespace
}  // namespace platform
