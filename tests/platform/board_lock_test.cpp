// The board's lock: a second taker is refused with who holds it, the lock
// goes with its holder, and the names say which programs share a board.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/board_lock.h"

namespace platform {
namespace {

struct ScratchDirectory {
    std::filesystem::path path;
    ScratchDirectory() {
        char pattern[] = "/tmp/km-lock-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~ScratchDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

TEST(BoardLock, TheSecondTakerIsToldWhoHoldsTheBoard) {
    ScratchDirectory site;
    std::string error;
    auto first = BoardLock::Take("sim", 0x300, site.path.string(), "korvelin", error);
    ASSERT_TRUE(first) << error;
    const std::string path = first->Path();

    auto second = BoardLock::Take("sim", 0x300, site.path.string(), "indi_pmx_photometer", error);
    EXPECT_FALSE(second);
    EXPECT_EQ(error, "the simulated board at &H300 in " + std::filesystem::canonical(site.path).string() +
                         " is in use by korvelin (pid " + std::to_string(getpid()) + ")");

    first.reset();
    auto third = BoardLock::Take("sim", 0x300, site.path.string(), "indi_pmx_photometer", error);
    EXPECT_TRUE(third) << error;
    third.reset();
    std::remove(path.c_str());
}

TEST(BoardLock, OneRealBoardPerBasePortOneSimulatedBoardPerDirectory) {
    ScratchDirectory a, b;
    // Both backends reach the same registers.
    EXPECT_EQ(BoardLockName("port", 0x300, a.path.string()), BoardLockName("devport", 0x300, b.path.string()));
    EXPECT_NE(BoardLockName("port", 0x300, ""), BoardLockName("port", 0x310, ""));
    EXPECT_NE(BoardLockName("sim", 0x300, a.path.string()), BoardLockName("sim", 0x300, b.path.string()));
    // The same directory by another path is the same board.
    EXPECT_EQ(BoardLockName("sim", 0x300, a.path.string()), BoardLockName("sim", 0x300, (a.path / ".").string()));
    EXPECT_NE(BoardLockName("sim", 0x300, a.path.string()), BoardLockName("port", 0x300, a.path.string()));
}

}  // namespace
}  // namespace platform
