// korvelin-reduce as the observer runs it: its options and exit statuses,
// what it says on the standard error, and outputs that appear whole or not
// at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "reduce/output_file.h"
#include "reduce_fixture.h"

namespace reduce {
namespace {

using testing::FastHeader;
using testing::Point;
using testing::RawHeader;
using testing::Record;

// One star for each role the report needs. There is no CHART line, which is what the report's
// warning is about, and the observer code is replaced in one test by the example's.
const char* const StarList =
    "LATITUDE = +49:54:38\nLONGITUDE = +14:47:01\nOBSCODE = XYZ\n"
    "STAR = DEL CEP\nRA = 22:29:10.27\nDEC = +58:24:54.7\nV = 3.48\nBV = 0.60\nROLE = VARIABLE\n"
    "STAR = ZET CEP\nRA = 22:10:51.28\nDEC = +58:12:04.5\nV = 3.35\nBV = 1.57\nROLE = COMPARISON\n"
    "STAR = EPS CEP\nRA = 22:15:02.19\nDEC = +57:02:36.9\nV = 4.19\nBV = 0.28\nROLE = CHECK\n";

class ProgramTest : public testing::ReduceTest {
protected:
    // Status is the program's exit status, or -1 when it did not exit by itself, for instance when
    // a signal ended it.
    struct Result {
        int Status;
        std::string Out, Err;
    };
    // Runs the built program in the test's directory.
    Result Run(const std::string& args) {
        // The program starts inside the test's directory, so files go by their bare names, the
        // messages can be compared word for word, and REDUCE.CFG is found without being named. The
        // shell splits args into words. A later Run overwrites both text files, so their contents
        // are read into the Result at once.
        std::string command = "cd '" + Dir.string() + "' && '" KM_BIN_DIR "/korvelin-reduce' " + args +
                              " >stdout.txt 2>stderr.txt";
        int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText("stdout.txt"), ReadText("stderr.txt")};
    }

    // C V C V C V C K C through V with the sky before and after; the comparison
    // at `comparison` counts per integration (11000 gives a net 1000/s).
    std::vector<std::string> Night(const std::string& comparison = "11000") {
        std::vector<std::string> lines = RawHeader();
        const struct {
            char Catalog;
            const char* Object;
            std::string Count;
        } visits[] = {{' ', "SKY", "1000"},      {'C', "ZET CEP", comparison}, {'V', "DEL CEP", "5000"},
                      {'C', "ZET CEP", comparison}, {'V', "DEL CEP", "6000"},  {'C', "ZET CEP", comparison},
                      {'V', "DEL CEP", "7250"},  {'C', "ZET CEP", comparison}, {'C', "EPS CEP", "21000"},
                      {'C', "ZET CEP", comparison}, {' ', "SKY", "1000"}};
        int minute = 0;
        // Visits are a minute apart, 21:00 to 21:10, each with its count given three times. The
        // sky's 1000 is 100/s, so the variable's 5000, 6000 and 7250 are net rates of 400, 500 and
        // 625/s against the comparison's 1000/s.
        for (const auto& v : visits) {
            char time[24];
            std::snprintf(time, sizeof time, "21:%02d:00", minute++);
            lines.push_back(Record("01-15-2026", time, v.Catalog, v.Object, " V", {v.Count, v.Count, v.Count}));
        }
        return lines;
    }
};

TEST_F(ProgramTest, HelpVersionAndWrongOptions) {
    Result help = Run("--help");
    EXPECT_EQ(help.Status, 0);
    // rfind with position 0 looks at the start of the text alone, so this asks whether the output
    // begins with the usage line.
    EXPECT_EQ(help.Out.rfind("Usage: korvelin-reduce [OPTION]... DATAFILE...\n", 0), 0u);
    EXPECT_EQ(Run("-h").Out, help.Out);
    Result version = Run("--version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, "korvelin-reduce 2.0\n");
    struct Case {
        const char* Args;
        const char* Err;
    } cases[] = {
        {"--bogus N.RAW", "korvelin-reduce: unknown option --bogus (try 'korvelin-reduce --help')\n"},
        {"-Q", "korvelin-reduce: unknown option -Q (try 'korvelin-reduce --help')\n"},
        {"", "korvelin-reduce: no data file given (try 'korvelin-reduce --help')\n"},
        {"--csv", "korvelin-reduce: option --csv needs a value (try 'korvelin-reduce --help')\n"},
        {"--run 0 N.RAW", "korvelin-reduce: --run needs a run number from 1, not 0 (try 'korvelin-reduce --help')\n"},
        {"--size 10x10 N.RAW", "korvelin-reduce: --size needs WIDTHxHEIGHT in pixels, from 200x150 to 8000x8000, not 10x10 (try 'korvelin-reduce --help')\n"},
        {"--plot night.gif N.RAW", "korvelin-reduce: --plot night.gif: a picture is a .png, .svg or .pdf file (try 'korvelin-reduce --help')\n"},
        {"--night=yes N.RAW", "korvelin-reduce: option --night takes no value (try 'korvelin-reduce --help')\n"},
        {"--airmass sec N.RAW", "korvelin-reduce: --airmass needs young or hardie, not sec (try 'korvelin-reduce --help')\n"},
        {"--visits - --csv - N.RAW", "korvelin-reduce: only one output can go to the standard output (try 'korvelin-reduce --help')\n"},
        {"--csv a.txt --aavso a.txt N.RAW", "korvelin-reduce: two outputs are both named a.txt (try 'korvelin-reduce --help')\n"},
    };
    // N.RAW is not written in this test, so an option must be refused before the data file is
    // missed. Wrong use exits with 64, while work that fails exits with 1, as the later tests
    // show.
    for (const Case& c : cases) {
        Result r = Run(c.Args);
        EXPECT_EQ(r.Status, 64) << c.Args;
        EXPECT_EQ(r.Err, c.Err) << c.Args;
    }
}

TEST_F(ProgramTest, ANightBecomesAReportWithOneCommand) {
    WriteLines("NIGHT.RAW", Night());
    WriteText("REDUCE.CFG", StarList);
    Result r = Run("--aavso report.txt --csv night.csv NIGHT.RAW");
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The sky read beside the comparison only is noted for the others;
    // nothing is refused or questioned but the missing chart.
    EXPECT_EQ(r.Err.find("not reduced"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("note: DEL CEP in V at NIGHT.RAW line 7: no sky reading of its own"), std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("warning: DEL CEP in V, NIGHT.RAW lines 6-14: no CHART"), std::string::npos) << r.Err;
    std::string report = ReadText("report.txt");
    EXPECT_EQ(report.rfind("#TYPE=EXTENDED\n#OBSCODE=XYZ\n#SOFTWARE=korvelin-reduce 2.0\n", 0), 0u) << report;
    // The three differences from the comparison are 0.995, 0.753 and 0.510, their mean 0.753, and
    // 3.35 + 0.753 = 4.103. The instrumental magnitudes are -2.5 log10 of the net rates: -7.500
    // for 1000/s and -8.253 for the check star's 2000/s.
    EXPECT_NE(report.find("\nDEL CEP,2461056.37785,4.103,0.164,V,NO,STD,ZET CEP,-7.500,EPS CEP,-8.253,"),
              std::string::npos)
        << report;
    std::string csv = ReadText("night.csv");
    // One line of column names, then one for each of the three counts of the 11 records.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 11 * 3);

    // The example's OBSCODE left in is questioned, with the report still made.
    std::string list = StarList;
    // Both codes have three letters, so the 13 characters are replaced one for one and the rest of
    // the list stays as it was.
    list.replace(list.find("OBSCODE = XYZ"), 13, "OBSCODE = XXX");
    WriteText("REDUCE.CFG", list);
    r = Run("--aavso report.txt NIGHT.RAW");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err.rfind("korvelin-reduce: warning: OBSCODE = XXX is still the example's: put your AAVSO observer "
                          "code in the star list\n",
                          0),
              0u)
        << r.Err;
}

// The report streamed while the night is read (each star visit's airmass
// worked out as it is built) is the report of the night held whole, to the
// byte, by either airmass formula: the site's night, with its high airmass.
TEST_F(ProgramTest, TheStreamedReportIsTheOneOfTheNightHeldWhole) {
    // Run works in the test's own directory, so the site's files are copied there, in binary to
    // keep their line ends.
    for (const char* file : {"DELCEP.RAW", "REDUCE.CFG"}) {
        std::ifstream in(std::string(KM_SOURCE_DIR) + "/site/" + file, std::ios::binary);
        WriteText(file, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    for (std::string formula : {"", "--airmass hardie "}) {
        Result streamed = Run(formula + "--aavso streamed.txt DELCEP.RAW");
        // Asking for the table of visits as well is what makes the program hold the night whole;
        // the report asked for is the same.
        Result held = Run(formula + "--aavso held.txt --visits visits.csv DELCEP.RAW");
        ASSERT_EQ(streamed.Status, 0) << streamed.Err;
        ASSERT_EQ(held.Status, 0) << held.Err;
        std::string report = ReadText("streamed.txt");
        // Two reports that both lack observations would also be equal, so one is first shown to
        // hold the variable.
        EXPECT_NE(report.find("\nDEL CEP,"), std::string::npos) << report;
        EXPECT_EQ(report, ReadText("held.txt")) << formula;
    }
}

// A header appended to a file (another observer took over) ends the
// sequences before it, and the report says both observers are under one
// OBSCODE, whatever else is asked.
TEST_F(ProgramTest, AHeaderAppendedToAFileIsToldToTheReduction) {
    std::vector<std::string> lines = Night();
    for (std::string line : RawHeader()) {
        std::size_t at = line.find("OBSERVER= ME");
        lines.push_back(at == std::string::npos ? line : line.replace(at, 12, "OBSERVER= YOU"));
    }
    for (std::string line : Night()) {
        // Moves 21:00 to 21:09 on to 21:20 to 21:29, so that time keeps running forward. Header
        // lines and the closing sky at 21:10 do not match and are left out, which leaves ten
        // records with the whole second sequence among them.
        std::size_t at = line.find(" 21:0");
        if (at != std::string::npos) lines.push_back(line.replace(at, 5, " 21:2"));
    }
    WriteLines("NIGHT.RAW", lines);
    WriteText("REDUCE.CFG", StarList);
    const std::string warning = "korvelin-reduce: warning: NIGHT.RAW line 17: observer \"YOU\", telescope \"C14\" after "
                                "observer \"ME\", telescope \"C14\": the report gives both under the star list's one "
                                "OBSCODE\n";
    for (const char* options : {"--aavso report.txt", "--aavso report.txt --csv night.csv"}) {
        Result r = Run(std::string(options) + " NIGHT.RAW");
        EXPECT_EQ(r.Status, 0) << options << "\n" << r.Err;
        EXPECT_NE(r.Err.find(warning), std::string::npos) << options << "\n" << r.Err;
        std::string report = ReadText("report.txt");
        // Seven lines come before the observations, then one for the sequence on either side of
        // the second header. Had the sequences run together across it, there would be one.
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 7 + 2) << report;
    }
}

TEST_F(ProgramTest, RefusalsSayWhichAndWhyAndNothingIsHalfWritten) {
    // A sequence whose comparison is fainter than the sky cannot be reduced.
    WriteLines("NIGHT.RAW", Night("900"));
    WriteText("REDUCE.CFG", StarList);
    WriteText("report.txt", "an older report\n");
    Result r = Run("--aavso report.txt NIGHT.RAW");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "korvelin-reduce: not reduced: DEL CEP in V, NIGHT.RAW lines 6-14: the net rate of ZET CEP at "
                     "line 6 is not positive (star 90.0/s, sky 100.0/s)\n"
                     "korvelin-reduce: no sequence could be reduced, so there is no report\n");
    // The older report must survive: an output takes the place of the file only when there is
    // something to put there.
    EXPECT_EQ(ReadText("report.txt"), "an older report\n");

    // A bad line in the middle is told and the rest is read on; with
    // --strict it stops the reading, and the CSV of the lines before it is
    // not left behind.
    std::vector<std::string> lines = Night();
    lines.insert(lines.begin() + 8, "garbage");
    WriteLines("BAD.RAW", lines);
    const std::string why = "BAD.RAW:9: expected a record line (\" MM-DD-YYYY HH:MM:SS\" and the counts), "
                            "a FastMode point line (number, HH:MM:SS.mmm, count) or a header line, found \"garbage\"\n";
    r = Run("--csv out.csv BAD.RAW");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "korvelin-reduce: bad line: " + why);
    std::string csv = ReadText("out.csv");
    // The 11 good records are written in full although the exit status is 1: a bad line costs that
    // line and the status, not the output.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 11 * 3);
    // Removed first, so that finding no out.csv after the strict run shows that this run left
    // none.
    std::filesystem::remove(Dir / "out.csv");
    r = Run("--strict --csv out.csv BAD.RAW");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "korvelin-reduce: " + why);
    EXPECT_FALSE(std::filesystem::exists(Dir / "out.csv"));
    // The unfinished output must not stay behind under a temporary name either.
    for (const auto& entry : std::filesystem::directory_iterator(Dir))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    // What the sequences ended before that line gave is still said, before it.
    lines = Night("900");
    for (std::string line : Night()) {
        if (line.find(" 21:") == std::string::npos) continue;
        lines.push_back(line.replace(line.find(" 21:"), 4, " 22:"));
    }
    lines.push_back("garbage");
    WriteLines("BAD2.RAW", lines);
    r = Run("--strict --aavso report.txt BAD2.RAW");
    EXPECT_EQ(r.Status, 1);
    std::size_t refusal = r.Err.find("not reduced: DEL CEP in V, BAD2.RAW lines 6-14: the net rate of ZET CEP");
    EXPECT_NE(refusal, std::string::npos) << r.Err;
    // Order matters as well as presence: the refusal belongs to earlier lines and is told before
    // the line that stops the reading.
    EXPECT_LT(refusal, r.Err.find("BAD2.RAW:27: expected a record line")) << r.Err;

    // A data file is never an output, under any of its names.
    std::string before = ReadText("NIGHT.RAW");
    r = Run("--csv ./NIGHT.RAW NIGHT.RAW");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "korvelin-reduce: ./NIGHT.RAW: is the data file NIGHT.RAW, which is only read\n");
    // A hard link shares no part of its name with the data file, so comparing paths, however
    // tidied, would miss it; the files themselves must be compared.
    std::filesystem::create_hard_link(Dir / "NIGHT.RAW", Dir / "alias.raw");
    r = Run("--aavso alias.raw NIGHT.RAW");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "korvelin-reduce: alias.raw: is the data file NIGHT.RAW, which is only read\n");
    EXPECT_EQ(ReadText("NIGHT.RAW"), before);

    r = Run("--aavso report.txt --stars NONE.CFG NIGHT.RAW");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "korvelin-reduce: NONE.CFG: cannot be read\n");
}

TEST_F(ProgramTest, ThePictureOfAFileIsItsLastFastModeRun) {
    std::vector<std::string> lines = Night();
    for (const std::string& l : FastHeader()) lines.push_back(l);
    for (int run = 0; run < 2; ++run)
        for (int i = 1; i <= 100; ++i) {
            long long ms = (22 + run) * 3'600'000LL + (i - 1) * 11;
            lines.push_back(Point(i, ms, run == 1 && i > 40 && i <= 60 ? "50" : "1000"));
        }
    WriteLines("NIGHT.RAW", lines);
    Result r = Run("--plot run.png NIGHT.RAW");
    EXPECT_EQ(r.Status, 0) << r.Err;
    // Without --run the last run is taken. Point 41 is stamped 440 ms and began at 430; point 60,
    // the last low one, ends at 59 x 11 = 649 ms.
    EXPECT_EQ(r.Out, "FastMode run 2 of NIGHT.RAW (line 121), 2026-01-15, from 23:00:00.000 UT: 100 points of 0.010 s\n"
                     "level 1000.0 counts (first and last tenth), half 500.0\n"
                     "timed within the gate where the light changed, from its count between level and floor; "
                     "+- 1 s.e. of the counts\n"
                     "disappearance 23:00:00.430 UT +- 0.6 ms (point 41)\n"
                     "reappearance 23:00:00.649 UT +- 0.6 ms (point 61)\n");
    EXPECT_TRUE(std::filesystem::exists(Dir / "run.png"));
    r = Run("--plot run.png --run 1 NIGHT.RAW");
    EXPECT_EQ(r.Out.substr(0, 14), "FastMode run 1");
    EXPECT_NE(r.Out.find("no disappearance"), std::string::npos);
    r = Run("--plot run.png --run 3 NIGHT.RAW");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "korvelin-reduce: --run 3: the files hold 2 FastMode runs\n");
    // The SlowMode readings of the same file, and their reduced magnitudes.
    WriteText("REDUCE.CFG", StarList);
    // The star list was not there for the FastMode pictures above; it is written just before the
    // readings are plotted and reduced.
    EXPECT_EQ(Run("--plot night.svg --slowmode NIGHT.RAW").Status, 0);
    EXPECT_EQ(Run("--plot mags.png --slowmode --mag NIGHT.RAW").Status, 0);
    r = Run("--plot reduced.pdf --slowmode --aavso report.txt NIGHT.RAW");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadText("reduced.pdf").substr(0, 5), "%PDF-");
}

TEST_F(ProgramTest, AnOutputReplacesAFileWholeKeepingItsMode) {
    std::string path = WriteText("old.txt", "old\n");
    ::chmod(path.c_str(), 0640);
    {
        // Goes out of scope without Commit, so the destructor must drop what was written and leave
        // the old file untouched.
        OutputFile out;
        std::string error;
        ASSERT_TRUE(out.Open(path, error)) << error;
        out.Write("new, but never committed\n");
    }
    EXPECT_EQ(ReadText("old.txt"), "old\n");
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.Open(path, error)) << error;
    out.Write("new\n");
    ASSERT_TRUE(out.Commit(error)) << error;
    EXPECT_EQ(ReadText("old.txt"), "new\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask takes off the file type. 0640 is not what a new file would get under the common
    // umask of 022, which gives 0644, so the mode must have been carried over from the old file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    std::filesystem::create_directory(Dir / "sub");
    OutputFile intoDirectory;
    EXPECT_FALSE(intoDirectory.Open(Path("sub"), error));
    EXPECT_EQ(error, Path("sub") + ": not a regular file");
    // The link leads to a regular file and is refused all the same, so Open has to look at the
    // link itself and not at what it points to.
    std::filesystem::create_symlink(path, Dir / "link.txt");
    OutputFile throughLink;
    EXPECT_FALSE(throughLink.Open(Path("link.txt"), error));
    EXPECT_EQ(error, Path("link.txt") + ": not a regular file");
    EXPECT_EQ(ReadText("old.txt"), "new\n");
    int files = 0;
    // is_regular_file follows links, so link.txt would be counted without the first condition.
    // What remains is old.txt: neither the dropped output nor the refused ones left a file.
    for (const auto& entry : std::filesystem::directory_iterator(Dir)) files += !entry.is_symlink() && entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace reduce
