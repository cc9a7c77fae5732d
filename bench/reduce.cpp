// korvelin-reduce against a plain pandas reading of the same file: a
// generated night of one million record lines (C V C V C V C K C sequences
// of delta Cephei with sky readings, three 5 s counts a line, 20 s apart)
// is read and reduced to an AAVSO report by the built program, and read
// with pandas.read_fwf by the system's Python (Debian's python3-pandas),
// which then works out the rates of all the count columns. Printed: the
// time and peak memory of each and the ratio of the times (and the
// program's reading alone, for comparison). The pandas
// figure is its reading alone (not the interpreter's start or the import),
// and it does less than the reduction does, so the ratio is on its side.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "reduce/reading_times.h"

namespace {

constexpr long Lines = 1'000'000;

const char* const StarList =
    "LATITUDE = +49:54:38\nLONGITUDE = +14:47:01\nOBSCODE = XXX\nEXTINCTION_V = 0.20\nEPSILON = -0.030\n"
    "STAR = DEL CEP\nRA = 22:29:10.27\nDEC = +58:24:54.7\nV = 3.48\nBV = 0.60\nROLE = VARIABLE\n"
    "STAR = ZET CEP\nRA = 22:10:51.28\nDEC = +58:12:04.5\nV = 3.35\nBV = 1.57\nROLE = COMPARISON\n"
    "STAR = EPS CEP\nRA = 22:15:02.19\nDEC = +57:02:36.9\nV = 4.19\nBV = 0.28\nROLE = CHECK\n";

const char* const PandasScript = R"(
import sys, time
import pandas as pd
start = time.perf_counter()
columns = [(1, 11), (12, 20), (21, 22), (26, 36), (36, 38), (38, 45), (45, 52), (52, 59), (59, 66), (66, 70), (71, 75)]
names = ['date', 'time', 'cat', 'object', 'filter', 'c1', 'c2', 'c3', 'c4', 'int', 'scale']
df = pd.read_fwf(sys.argv[1], colspecs=columns, names=names, skiprows=4, header=None)
for c in ['c1', 'c2', 'c3', 'c4']:
    df['rate_' + c] = df[c] / df['int'] / df['scale']
print(len(df), time.perf_counter() - start)
)";

void Generate(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << " FILENAME=BENCH.RAW              RAW OUTPUT DATA FILE FROM \"PMX3\"\r\n"
           " UT DATE= JAN 15 2026   TELESCOPE= C14              OBSERVER= BENCH\r\n"
           " CONDITIONS=GENERATED\r\n"
           " MO-DY-YEAR    UT    CAT  OBJECT     F  ----------COUNTS---------- INT SCLE COMMENTS\r\n";
    struct Entry {
        char catalog;
        const char* object;
        double rate;
    } sequence[] = {{' ', "SKY", 30},       {'C', "ZET CEP", 5000}, {'V', "DEL CEP", 4000}, {'C', "ZET CEP", 5000},
                    {'V', "DEL CEP", 3900}, {'C', "ZET CEP", 5000}, {'V', "DEL CEP", 3800}, {'C', "ZET CEP", 5000},
                    {'C', "EPS CEP", 2200}, {'C', "ZET CEP", 5000}, {' ', "SKY", 30}};
    std::mt19937 random(1);
    std::int32_t day = reduce::ModifiedJulianDay({2026, 1, 15});
    long long seconds = 18 * 3600;
    char line[128];
    for (long i = 0; i < Lines; ++i) {
        const Entry& e = sequence[static_cast<std::size_t>(i % 11)];
        reduce::UtInstant t = reduce::Normalised(day, seconds * 1000);
        reduce::CalendarDate d = reduce::DateOfDay(t.mjd);
        long long s = t.ms / 1000;
        std::poisson_distribution<int> photons(e.rate * 5 + 150);
        std::snprintf(line, sizeof line, " %02d-%02d-%04d %02lld:%02lld:%02lld %c    %-10s V%7d%7d%7d%7d   5 1    %20s\r\n",
                      d.month, d.day, d.year, s / 3600, s / 60 % 60, s % 60, e.catalog, e.object, photons(random),
                      photons(random), photons(random), 0, "");
        out << line;
        seconds += 20;
    }
}

struct Measured {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
    std::string out;
};

// Runs a command (argv), its standard output to a file; the wall time and
// the child's peak resident memory.
Measured Run(const std::vector<std::string>& argv, const std::filesystem::path& output) {
    Measured m;
    auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        std::FILE* f = std::freopen(output.c_str(), "w", stdout);
        (void)f;
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakMb = usage.ru_maxrss / 1024.0;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream in(output);
    std::getline(in, m.out, '\0');
    return m;
}

}  // namespace

// With a directory argument the generated files are left there.
int main(int argc, char** argv) {
    bool keep = argc > 1;
    std::filesystem::path dir =
        keep ? std::filesystem::path(argv[1])
             : std::filesystem::temp_directory_path() / ("km-bench-reduce-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::path data = dir / "BENCH.RAW";
    Generate(data);
    std::ofstream(dir / "REDUCE.CFG") << StarList;
    std::printf("data file: %ld record lines, %.0f MB\n", Lines, std::filesystem::file_size(data) / 1e6);

    std::string program = KM_BIN_DIR "/korvelin-reduce";
    Measured ours = Run({program, "--stars", (dir / "REDUCE.CFG").string(), "--aavso", (dir / "report.txt").string(),
                         data.string()},
                        dir / "ours.txt");
    long reported = 0;
    {
        std::ifstream report(dir / "report.txt");
        std::string line;
        while (std::getline(report, line)) reported += !line.empty() && line[0] != '#';
    }
    std::printf("korvelin-reduce (read, reduce, report): %.2f s, peak memory %.0f MB, %ld report lines%s\n",
                ours.seconds, ours.peakMb, reported, ours.ok ? "" : " (FAILED)");
    Measured reading = Run({program, data.string()}, dir / "summary.txt");
    std::printf("korvelin-reduce (read alone): %.2f s, peak memory %.0f MB\n", reading.seconds, reading.peakMb);

    std::ofstream(dir / "read.py") << PandasScript;
    Measured pandas = Run({"/usr/bin/python3", (dir / "read.py").string(), data.string()}, dir / "pandas.txt");
    if (!pandas.ok) {
        std::printf("pandas.read_fwf: not run (is python3-pandas installed for /usr/bin/python3?)\n");
    } else {
        long rows = 0;
        double readSeconds = 0;
        std::sscanf(pandas.out.c_str(), "%ld %lf", &rows, &readSeconds);
        std::printf("pandas.read_fwf (read and rates): %.2f s (%.2f s with the interpreter), peak memory %.0f MB, "
                    "%ld rows\n",
                    readSeconds, pandas.seconds, pandas.peakMb, rows);
        std::printf("ratio: reading and reducing %.1f times faster than pandas reading (target: at least 10), "
                    "reading alone %.1f times; memory target: at most 100 MB\n",
                    readSeconds / ours.seconds, readSeconds / reading.seconds);
    }
    if (!keep) std::filesystem::remove_all(dir);
    return ours.ok ? 0 : 1;
}
