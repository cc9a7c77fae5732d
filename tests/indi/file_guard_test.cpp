// The files a client may make the driver write: names of the observing
// directory only, never the site's own files, never through a link, and an
// existing file only when it is one of ours.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "indi/data_record.h"
#include "indi/file_guard.h"
#include "platform/files.h"

namespace pmx_indi {
namespace {

namespace fs = std::filesystem;

// Exercises the guard at three depths. The typed-name check judges the text alone, the data and
// trace checks look at what stands on the disk under a path, and the last test runs a whole
// recording and then reads the disk back. An accepted file gives a false result, a refused one the
// reason as text. Each disk test builds its own pair of temporary directories, one as the site and
// one as the place a link leads to, and the destructor removes both.
struct Site {
    fs::path Path, Outside;
    Site() {
        // mkdtemp writes the chosen name over the X's and returns this same array, so it has to be
        // writable; the path copies it before the array goes away.
        char pattern[] = "/tmp/km-guard-XXXXXX";
        Path = mkdtemp(pattern);
        char other[] = "/tmp/km-guard-outside-XXXXXX";
        Outside = mkdtemp(other);
    }
    ~Site() {
        // With an error code, remove_all reports a failed removal there and does not throw out of
        // the destructor.
        std::error_code ec;
        fs::remove_all(Path, ec);
        fs::remove_all(Outside, ec);
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // guard opens it. Binary mode keeps "\r\n" as given.
    void Write(const fs::path& file, const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }
};

TEST(FileGuard, OnlyNamesOfTheObservingDirectoryThatAreNotItsOwnFiles) {
    for (const char* name : {"DPARMS.CFG", "dparms.cfg", "FILTERS.CFG", "SIMBOARD.CFG", "SKY.CFG", "KORVELIN.HLP",
                             "KORVELIN.HLP.src", "night.ols", "../escape", "/tmp/x", "a\\b", "C:X", ".", ".."})
        EXPECT_TRUE(RefuseTypedName(name)) << name;
    for (const char* name : {"night 1", "OCCULT.RAW", "trace.txt", "cfg"}) EXPECT_FALSE(RefuseTypedName(name)) << name;
}

TEST(FileGuard, AnExistingFileIsWrittenOnlyWhenItIsOneOfOurs) {
    Site site;
    const fs::path readings = site.Path / "NIGHT.RAW", fast = site.Path / "FAST.RAW", trace = site.Path / "T.TXT",
                   other = site.Path / "NOTES.TXT", empty = site.Path / "EMPTY.RAW";
    site.Write(readings, " FILENAME=NIGHT.RAW              RAW OUTPUT DATA FILE FROM \"PMX3\"\r\n");
    site.Write(fast, "  FILENAME=FAST.RAW     FASTMODE OUTPUT FILE FROM \"PMX3\"\r\n");
    site.Write(trace, "1523.042 out 7 36\n");
    site.Write(other, "my notes\n");
    site.Write(empty, "");
    // The target starts as a data file does, so its content would pass: the refusal of LINKED.RAW
    // can come from the link alone.
    site.Write(site.Outside / "ELSEWHERE.RAW", " FILENAME=ELSEWHERE.RAW\r\n");
    fs::create_symlink(site.Outside / "ELSEWHERE.RAW", site.Path / "LINKED.RAW");
    fs::create_directory(site.Path / "DIR.RAW");

    EXPECT_FALSE(RefuseDataFile(site.Path / "NEW.RAW"));
    EXPECT_FALSE(RefuseDataFile(empty));
    EXPECT_FALSE(RefuseDataFile(readings));
    EXPECT_FALSE(RefuseDataFile(fast));
    EXPECT_EQ(RefuseDataFile(other), "it exists and is not a KORVELIN data file.");
    EXPECT_EQ(RefuseDataFile(trace), "it exists and is not a KORVELIN data file.");
    EXPECT_EQ(RefuseDataFile(site.Path / "LINKED.RAW"), "it is a link, and the driver follows none.");
    EXPECT_EQ(RefuseDataFile(site.Path / "DIR.RAW"), "it is not a regular file.");

    EXPECT_FALSE(RefuseTraceFile(site.Path / "NEW.TXT"));
    EXPECT_FALSE(RefuseTraceFile(trace));
    EXPECT_FALSE(RefuseTraceFile(empty));
    // Each guard knows its own kind only: a data file is refused as a trace, just as the trace was
    // refused as a data file.
    EXPECT_EQ(RefuseTraceFile(readings), "it exists and is not a board trace: choose a new name.");
    EXPECT_EQ(RefuseTraceFile(other), "it exists and is not a board trace: choose a new name.");
    EXPECT_EQ(RefuseTraceFile(site.Path / "LINKED.RAW"), "it is a link, and the driver follows none.");
}

TEST(FileGuard, ARefusedDataFileIsLeftAsItWas) {
    Site site;
    site.Write(site.Path / "DPARMS.CFG", "Standard\r\n");
    site.Write(site.Outside / "ELSEWHERE.RAW", " FILENAME=ELSEWHERE.RAW\r\n");
    fs::create_symlink(site.Outside / "ELSEWHERE.RAW", site.Path / "LINKED.RAW");
    platform::Files files(site.Path.string());
    SiteFiles ours;
    Reading reading;
    reading.Count = 5;
    reading.IntegrationMs = 1000;
    reading.End = {"03-05-1998", 3600};
    for (const char* typed : {"dparms.cfg", "LINKED.RAW", "../outside"}) {
        DataFileFields fields;
        fields.Name = typed;
        std::string error;
        EXPECT_FALSE(RecordReading(files, fields, ours, reading, error)) << typed;
        EXPECT_FALSE(error.empty()) << typed;
    }
    std::ifstream cfg(site.Path / "DPARMS.CFG", std::ios::binary), linked(site.Outside / "ELSEWHERE.RAW");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cfg), {}), "Standard\r\n");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(linked), {}), " FILENAME=ELSEWHERE.RAW\r\n");
    // "../outside" would have landed beside the site directory, in upper case and with the .RAW
    // ending.
    EXPECT_FALSE(fs::exists(site.Path.parent_path() / "OUTSIDE.RAW"));
}

}  // namespace
}  // namespace pmx_indi
