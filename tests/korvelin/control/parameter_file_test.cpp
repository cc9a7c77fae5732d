// DPARMS.CFG: reading the items, rewriting with the comments kept.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/parameter_file.h"
#include "platform/testing/scenario.h"

namespace korvelin {
namespace {

using platform::testing::Scenario;

// Every line gets its own CR LF, the last one too, so an empty string in the list becomes an empty
// line in the file and not a missing one.
std::string CrLf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// Each File holds one item per line in the order night, offset, clock, port, type, positions,
// scale. The offsets pin the rounding of halves to the even number: "5.5" gives 6 and "4.5" gives
// 4. The port may be decimal or &H hexadecimal, so "&H2F0" must give 752.
TEST(ReadParameterFile, ItemForms) {
    struct Case {
        std::string File;
        std::string Night, Clock, Scale;
        int Offset, Port, Type, Positions;
    } cases[] = {
        {CrLf({"NightMode", " 0", "UT", "&H300", " 1", " 10", "Auto"}), "Y", "UT", "Y", 0, 768, 1, 10},
        {CrLf({"nightmode", "5.5", "lt", " 768", "2", "6", "auto"}), "Y", "LT", "Y", 6, 768, 2, 6},
        {CrLf({"No", "4.5", "UT  ", "&H2F0", "4", "10", "Manual"}), "Y", "UT", "N", 4, 752, 4, 10},
        {CrLf({"Standard", "", "UT", "768", "3", "10", ""}), "N", "UT", "N", 0, 768, 3, 10},
        {CrLf({"Y", "-7", "LT", "768", "1", "10", "x"}), "N", "LT", "N", -7, 768, 1, 10},
        {CrLf({"", "-5", "UT", "768", "1", "10", "Manual"}), "N", "UT", "N", -5, 768, 1, 10},
        // A 42 is the "unset" mark: the next line is taken for the same item.
        {CrLf({"Standard", "42", "-3", "ut", "768", "1", "10", "Manual"}), "N", "UT", "N", -3, 768, 1, 10},
    };
    for (const Case& c : cases) {
        // A new Scenario and Korvelin for each case, so neither the file nor a setting of one case
        // can hide a wrong result in the next.
        Scenario s;
        s.WriteFile("DPARMS.CFG", c.File);
        Korvelin k(s.Io);
        ReadParameterFile(k);
        SCOPED_TRACE(c.File);
        EXPECT_EQ(k.State.NightMode ? "Y" : "N", c.Night);
        EXPECT_EQ(k.State.ClockKind, c.Clock);
        EXPECT_EQ(k.Instrument.Board.AutoScale ? "Y" : "N", c.Scale);
        EXPECT_EQ(k.State.HourOffset, c.Offset);
        EXPECT_EQ(k.Instrument.Board.BasePort, c.Port);
        EXPECT_EQ(k.State.HardwareType, c.Type);
        EXPECT_EQ(k.State.FilterPositions, c.Positions);
    }
}

// The numbers in the text already have the form the writer gives them, a leading space for 768, 1
// and 10 and a bare minus sign for -5. That is what allows the comparison to be byte for byte.
TEST(WriteParameterFile, KeepsCommentsInTheirPlacesAcrossTwoToggles) {
    const std::string original = CrLf({
        "* before item 1", "* second line", "Standard",
        "* the offset", "-5",
        "UT",
        "* the port", "* in decimal", " 768",
        " 1",
        "* positions", " 10",
        "Manual",
        "* after item 7", "", "* after the empty line", "not a comment either", "",
    });
    Scenario s;
    s.WriteFile("dparms.cfg", original);
    s.CopyFromSource("site/FILTERS.CFG");
    Korvelin k(s.Io);
    ReadParameterFile(k);

    ToggleNightMode(k);
    EXPECT_TRUE(k.State.NightMode);
    std::string night = original;
    // Only the first item may differ. The 8 characters of "Standard" give way to the 9 of
    // "NightMode", so the expected file is one byte longer and all other lines stay as they were.
    night.replace(night.find("Standard"), 8, "NightMode");
    EXPECT_EQ(s.ReadFile("dparms.cfg"), night);
    // Rewritten under its own name, with nothing left beside it.
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(s.Dir())) names.push_back(e.path().filename().string());
    // A directory iterator promises no order. Sorted by bytes, capitals come before small letters,
    // so FILTERS.CFG stands ahead of dparms.cfg.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FILTERS.CFG", "dparms.cfg"}));
    // The whole screen is red on black now.
    EXPECT_EQ(s.screen().Get(19, 1).Attr, platform::Attribute(4, 0));

    ToggleNightMode(k);
    EXPECT_FALSE(k.State.NightMode);
    EXPECT_EQ(s.ReadFile("dparms.cfg"), original);
    EXPECT_EQ(s.screen().Get(19, 1).Attr, platform::Attribute(7, 1));
}

TEST(WriteParameterFile, SevenBareItemsComeBackInNumberTextForm) {
    Scenario s;
    s.WriteFile("DPARMS.CFG", CrLf({"Standard", "0", "UT", "768", "1", "10", "Manual"}));
    Korvelin k(s.Io);
    ReadParameterFile(k);
    WriteParameterFile(k);
    EXPECT_EQ(s.ReadFile("DPARMS.CFG"), CrLf({"Standard", " 0", "UT", " 768", " 1", " 10", "Manual"}));
}

// A file the program may not replace stays byte for byte as it was, the
// setting still holds for this run, and the message says why.
TEST(WriteParameterFile, AFileThatCannotBeReplacedStaysAsItWas) {
    struct Case {
        const char* Name;
        std::function<void(Scenario&)> SetUp;
        const char* Message;
    } cases[] = {
        {"write-protected", [](Scenario& s) { chmod((s.Dir() / "DPARMS.CFG").c_str(), 0444); },
         "DPARMS.CFG not saved (access denied); it holds for this run only."},
        {"a link", [](Scenario& s) {
             // The contents move to REAL.CFG and the old name becomes a link to them, so reading
             // DPARMS.CFG still gives the same bytes while the name itself is no regular file.
             std::filesystem::rename(s.Dir() / "DPARMS.CFG", s.Dir() / "REAL.CFG");
             std::filesystem::create_symlink(s.Dir() / "REAL.CFG", s.Dir() / "DPARMS.CFG");
         },
         "DPARMS.CFG not saved (not a regular file); it holds for this run only."},
    };
    for (const Case& c : cases) {
        Scenario s;
        s.CopyFromSource("site/DPARMS.CFG");
        s.CopyFromSource("site/FILTERS.CFG");
        std::string before = s.ReadFile("DPARMS.CFG");
        c.SetUp(s);
        // Counted after SetUp, because the link case adds an entry of its own: two files become
        // three before the program runs.
        std::size_t entries = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(s.Dir())) ++entries;
        Korvelin k(s.Io);
        ReadParameterFile(k);
        ToggleNightMode(k);
        EXPECT_TRUE(k.State.NightMode) << c.Name;   // the setting holds for this run
        EXPECT_EQ(s.ReadFile("DPARMS.CFG"), before) << c.Name;
        EXPECT_TRUE(s.screen().Contains(c.Message)) << c.Name << "\n" << s.screen().Text();
        std::size_t after = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(s.Dir())) ++after;
        EXPECT_EQ(after, entries) << c.Name;   // no temporary file left behind
    }
}

// Run as root (sudo for the real board), the rewrite must not hand the
// observer's file over to root: the next start as the observer reads it.
TEST(WriteParameterFile, TheRewriteKeepsOwnerGroupAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "giving the file another owner needs root";
    Scenario s;
    s.CopyFromSource("site/DPARMS.CFG");
    s.CopyFromSource("site/FILTERS.CFG");
    std::filesystem::path file = s.Dir() / "DPARMS.CFG";
    // Neither number is root's, so a new file simply created by root and put in place of the old
    // one would show up in the checks below.
    ASSERT_EQ(chown(file.c_str(), 4321, 8765), 0);
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    Korvelin k(s.Io);
    ReadParameterFile(k);
    ToggleNightMode(k);
    // Proves that a rewrite took place. An untouched file would pass the owner, group and mode
    // checks without testing anything.
    EXPECT_NE(s.ReadFile("DPARMS.CFG").find("NightMode"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    // st_mode also carries the file type; the mask leaves just the permission and set-id bits to
    // compare with 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Makes the directory a file system of its own in a mount namespace of this
// process only, then mounts it read-only. False where the system allows no
// such namespace.
bool MountReadOnlyHere(const std::filesystem::path& dir, const std::function<void()>& fill) {
    if (unshare(CLONE_NEWNS) != 0) {
        // Both ids are read before unshare: inside the new user namespace they show as the
        // overflow id until the maps are written.
        uid_t uid = geteuid();
        gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        // An unprivileged process may write gid_map only after setgroups is denied, so this comes
        // first. Each stream is a temporary that is closed at the end of its statement, which puts
        // the text out before the next one starts. For user 1000 the uid map reads "0 1000 1": one
        // id, seen as root inside.
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    // Without private propagation, a mount made here could spread to the namespace the process
    // came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (mount("km-test", dir.c_str(), "tmpfs", 0, nullptr) != 0) return false;
    // The new tmpfs is empty and hides what the directory held, so the files must be put in after
    // the mount and before the remount makes it read-only.
    fill();
    return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

TEST(WriteParameterFile, AReadOnlyFileSystemIsNamedAsSuch) {
    // The mount namespace is the child's alone; it reports through its status.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's exit status is 0 for a pass, 1 for a failure and 77 for a skip; it starts as
        // a failure so that only a full check can clear it.
        int result = 1;
        {
            Scenario s;
            std::string before;
            bool mounted = MountReadOnlyHere(s.Dir(), [&] {
                s.CopyFromSource("site/DPARMS.CFG");
                s.CopyFromSource("site/FILTERS.CFG");
                before = s.ReadFile("DPARMS.CFG");
            });
            if (!mounted) {
                result = 77;
            } else {
                Korvelin k(s.Io);
                ReadParameterFile(k);
                ToggleNightMode(k);
                bool said = s.screen().Contains(
                    "DPARMS.CFG not saved (read-only file system); it holds for this run only.");
                // An expectation failing in the child would not be counted by the parent, so the
                // screen goes to stderr and the verdict into the status.
                if (!said) std::fprintf(stderr, "%s\n", s.screen().Text().c_str());
                result = said && s.ReadFile("DPARMS.CFG") == before && k.State.NightMode ? 0 : 1;
            }
            // Done while the Scenario still exists, so that its destructor finds the original
            // directory again. It also covers a MountReadOnlyHere that mounted the tmpfs but
            // failed at the remount.
            umount2(s.Dir().c_str(), MNT_DETACH);
        }
        // _exit ends the child without returning to the test runner, which would otherwise go on
        // with the remaining tests in a second process. It runs no destructors, hence the inner
        // block around the Scenario.
        _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read, so this must hold before WEXITSTATUS
    // is used.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a read-only file system";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Item four is found without a complete file: five lines are enough for &H2F0, while no file or
// one of three lines gives the default 0x300.
TEST(PeekBasePort, ReadsItemFourOnly) {
    Scenario s;
    EXPECT_EQ(PeekBasePort(s.Files), 0x300);
    s.CopyFromSource("site/DPARMS.CFG");
    EXPECT_EQ(PeekBasePort(s.Files), 0x300);
    s.WriteFile("DPARMS.CFG", CrLf({"Standard", "0", "UT", "&H2F0", "9"}));
    EXPECT_EQ(PeekBasePort(s.Files), 0x2F0);
    s.WriteFile("DPARMS.CFG", CrLf({"Standard", "0", "UT"}));
    EXPECT_EQ(PeekBasePort(s.Files), 0x300);
    // The peek must leave file number 1 closed, also after a file that ends before item four.
    EXPECT_FALSE(s.Files.IsOpen(1));
}

}  // namespace
}  // namespace korvelin
