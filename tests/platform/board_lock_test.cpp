// The board's lock: a second taker is refused with who holds it, the lock
// goes with its holder, and the names say which programs share a board.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/board_lock.h"

namespace platform {
namespace {

struct ScratchDirectory {
    std::filesystem::path Path;
    ScratchDirectory() {
        char pattern[] = "/tmp/km-lock-XXXXXX";
        Path = mkdtemp(pattern);
    }
    ~ScratchDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
};

TEST(BoardLock, TheSecondTakerIsToldWhoHoldsTheBoard) {
    ScratchDirectory site;
    std::string error;
    auto first = BoardLock::Take("sim", 0x300, site.Path.string(), "korvelin", error);
    ASSERT_TRUE(first) << error;
    const std::string path = first->Path();

    auto second = BoardLock::Take("sim", 0x300, site.Path.string(), "indi_pmx_photometer", error);
    EXPECT_FALSE(second);
    EXPECT_EQ(error, "the simulated board at &H300 in " + std::filesystem::canonical(site.Path).string() +
                         " is in use by korvelin (pid " + std::to_string(getpid()) + ")");

    first.reset();
    EXPECT_FALSE(std::filesystem::exists(path)) << "the holder left its lock file behind";
    auto third = BoardLock::Take("sim", 0x300, site.Path.string(), "indi_pmx_photometer", error);
    EXPECT_TRUE(third) << error;
    third.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(BoardLock, AFileLeftByAHolderThatIsGoneIsTakenOverAndRemoved) {
    ScratchDirectory site;
    const std::string path = BoardLockDirectory() + "/" + BoardLockName("sim", 0x300, site.Path.string());
    {
        std::FILE* stale = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(stale);
        std::fputs("999999999 korvelin\n", stale);
        std::fclose(stale);
    }
    std::string error;
    auto lock = BoardLock::Take("sim", 0x300, site.Path.string(), "indi_pmx_photometer", error);
    ASSERT_TRUE(lock) << error;
    EXPECT_EQ(error, "");
    // A program that opened the file before its holder let go, and locks it
    // only after, holds a file that no longer has the name: the next taker
    // is not refused because of it.
    int early = open(path.c_str(), O_RDWR);
    ASSERT_GE(early, 0);
    lock.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(flock(early, LOCK_EX | LOCK_NB), 0);
    auto next = BoardLock::Take("sim", 0x300, site.Path.string(), "korvelin", error);
    EXPECT_TRUE(next) << error;
    close(early);
    next.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(BoardLock, OneRealBoardPerBasePortOneSimulatedBoardPerDirectory) {
    ScratchDirectory a, b;
    // Both backends reach the same registers.
    EXPECT_EQ(BoardLockName("port", 0x300, a.Path.string()), BoardLockName("devport", 0x300, b.Path.string()));
    EXPECT_NE(BoardLockName("port", 0x300, ""), BoardLockName("port", 0x310, ""));
    EXPECT_NE(BoardLockName("sim", 0x300, a.Path.string()), BoardLockName("sim", 0x300, b.Path.string()));
    // The same directory by another path is the same board.
    EXPECT_EQ(BoardLockName("sim", 0x300, a.Path.string()), BoardLockName("sim", 0x300, (a.Path / ".").string()));
    EXPECT_NE(BoardLockName("sim", 0x300, a.Path.string()), BoardLockName("port", 0x300, a.Path.string()));
}

}  // namespace
}  // namespace platform
