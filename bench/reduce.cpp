// korvelin-reduce beside `wc -l` of the same file (the time it takes just
// to find the lines) and, where the system's Python has pandas (Debian's
// python3-pandas), pandas.read_fwf of it. Generated nights of record lines
// (three 5 s counts a line, 20 s apart) in two shapes: C V C V C V C K C
// sequences of delta Cephei with sky readings, one and ten million lines
// (memory must not grow with the file), and long runs of variable visits
// between two comparisons (the time must grow with the file's length
// alone, whatever its shape). Printed for each: the time (the best of three
// runs for the smaller files) and peak memory of --aavso, of --csv and of
// the reading alone, and their ratios to wc -l.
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
#include <vector>

#include "reduce/reading_times.h"

namespace {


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

struct Entry {
    char Catalog;
    const char* Object;
    double Rate;
};

// About `lines` record lines, whole sequences; with `run` above 0, each
// sequence is a comparison, `run` variable visits each with its sky
// reading, the comparison, the check and the comparison again. The lines
// written.
long Generate(const std::filesystem::path& path, long lines, int run) {
    std::ofstream out(path, std::ios::binary);
    out << " FILENAME=BENCH.RAW              RAW OUTPUT DATA FILE FROM \"PMX3\"\r\n"
           " UT DATE= JAN 15 2026   TELESCOPE= C14              OBSERVER= BENCH\r\n"
           " CONDITIONS=GENERATED\r\n"
           " MO-DY-YEAR    UT    CAT  OBJECT     F  ----------COUNTS---------- INT SCLE COMMENTS\r\n";
    std::vector<Entry> sequence;
    if (run == 0) {
        sequence = {{' ', "SKY", 30},       {'C', "ZET CEP", 5000}, {'V', "DEL CEP", 4000}, {'C', "ZET CEP", 5000},
                    {'V', "DEL CEP", 3900}, {'C', "ZET CEP", 5000}, {'V', "DEL CEP", 3800}, {'C', "ZET CEP", 5000},
                    {'C', "EPS CEP", 2200}, {'C', "ZET CEP", 5000}, {' ', "SKY", 30}};
    } else {
        sequence = {{' ', "SKY", 30}, {'C', "ZET CEP", 5000}};
        for (int i = 0; i < run; ++i) {
            sequence.push_back({'V', "DEL CEP", 4000});
            sequence.push_back({' ', "SKY", 30});
        }
        sequence.insert(sequence.end(), {{'C', "ZET CEP", 5000}, {'C', "EPS CEP", 2200}, {'C', "ZET CEP", 5000}});
    }
    lines -= lines % static_cast<long>(sequence.size());
    std::mt19937 random(1);
    std::int32_t day = reduce::ModifiedJulianDay({2026, 1, 15});
    long long seconds = 18 * 3600;
    char line[128];
    for (long i = 0; i < lines; ++i) {
        const Entry& e = sequence[static_cast<std::size_t>(i) % sequence.size()];
        reduce::UtInstant t = reduce::Normalised(day, seconds * 1000);
        reduce::CalendarDate d = reduce::DateOfDay(t.Mjd);
        long long s = t.Ms / 1000;
        std::poisson_distribution<int> photons(e.Rate * 5 + 150);
        std::snprintf(line, sizeof line, " %02d-%02d-%04d %02lld:%02lld:%02lld %c    %-10s V%7d%7d%7d%7d   5 1    %20s\r\n",
                      d.Month, d.Day, d.Year, s / 3600, s / 60 % 60, s % 60, e.Catalog, e.Object, photons(random),
                      photons(random), photons(random), 0, "");
        out << line;
        seconds += 20;
    }
    return lines;
}

struct Measured {
    bool Ok = false;
    double Seconds = 0;
    double Cpu = 0;      // the child's user and system time
    double PeakMb = 0;
    std::string Out;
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
        std::FILE* g = std::freopen("/dev/null", "w", stderr);   // the reduction's notes and warnings
        (void)f;
        (void)g;
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    m.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.PeakMb = usage.ru_maxrss / 1024.0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    m.Cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    m.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream in(output);
    std::getline(in, m.Out, '\0');
    return m;
}

}  // namespace

// The best of `times` runs: on a machine shared with other work the least
// time is the one least disturbed.
Measured Best(int times, const std::vector<std::string>& argv, const std::filesystem::path& output) {
    Measured best = Run(argv, output);
    for (int i = 1; i < times; ++i) {
        Measured m = Run(argv, output);
        if (m.Seconds < best.Seconds) best = m;
    }
    return best;
}

struct Shape {
    const char* Name;
    long Lines;
    int Run;
    bool All;   // --csv, the reading alone and pandas too
};

// With a directory argument the generated files are left there. With
// "--generate FILE LINES [RUN]" it only writes that night (to profile the
// reducer on it) and its star list beside it.
int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--generate") {
        std::filesystem::path data = argv[2];
        std::ofstream(data.parent_path().empty() ? "REDUCE.CFG" : data.parent_path() / "REDUCE.CFG") << StarList;
        long lines = Generate(data, std::atol(argv[3]), argc > 4 ? std::atoi(argv[4]) : 0);
        std::printf("%s: %ld record lines\n", data.c_str(), lines);
        return 0;
    }
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: bench_reduce [DIRECTORY]\n       bench_reduce --generate FILE LINES [RUN]\n"
                             "DIRECTORY keeps the generated files (about 1 GB) there.\n");
        return 2;
    }
    bool keep = argc > 1;
    std::filesystem::path dir =
        keep ? std::filesystem::path(argv[1])
             : std::filesystem::temp_directory_path() / ("km-bench-reduce-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "REDUCE.CFG") << StarList;
    std::ofstream(dir / "read.py") << PandasScript;
    std::string program = KM_BIN_DIR "/korvelin-reduce";
    std::string stars = (dir / "REDUCE.CFG").string();
    bool ok = true;
    bool pandasMissing = false;
    const Shape shapes[] = {
        {"sequences", 1'000'000, 0, true},
        {"sequences", 10'000'000, 0, false},
        {"runs of 1000 variable visits", 1'000'000, 1000, false},
        {"runs of 10000 variable visits", 1'000'000, 10000, false},
    };
    // Wall time and processor time: on a busy machine the second is the steadier.
    std::printf("%-30s %9s  %-16s %7s %7s %8s %8s\n", "file", "lines", "command", "seconds", "cpu s", "peak MB",
                "x wc -l");
    for (const Shape& shape : shapes) {
        std::filesystem::path data = dir / "BENCH.RAW";
        long lines = Generate(data, shape.Lines, shape.Run);
        std::string file = data.string();
        int times = shape.Lines > 2'000'000 ? 1 : 3;
        Measured wc = Best(times, {"/usr/bin/wc", "-l", file}, dir / "wc.txt");
        auto row = [&](const char* command, const Measured& m) {
            std::printf("%-30s %9ld  %-16s %7.2f %7.2f %8.0f %8.1f%s\n", shape.Name, lines, command, m.Seconds, m.Cpu,
                        m.PeakMb, m.Seconds / wc.Seconds, m.Ok ? "" : " (FAILED)");
        };
        row("wc -l", wc);
        Measured aavso = Best(times, {program, "--stars", stars, "--aavso", (dir / "report.txt").string(), file}, dir / "out.txt");
        // The generated night has no chart and goes past airmass 3: warnings, not refusals.
        ok &= aavso.Ok;
        row("--aavso", aavso);
        if (!shape.All) continue;
        Measured csv = Best(times, {program, "--csv", (dir / "night.csv").string(), file}, dir / "out.txt");
        ok &= csv.Ok;
        row("--csv", csv);
        Measured reading = Best(times, {program, file}, dir / "summary.txt");
        row("read alone", reading);
        Measured pandas = Run({"/usr/bin/python3", (dir / "read.py").string(), file}, dir / "pandas.txt");
        long rows = 0;
        double readSeconds = 0;
        if (pandas.Ok && std::sscanf(pandas.Out.c_str(), "%ld %lf", &rows, &readSeconds) == 2) {
            pandas.Seconds = readSeconds;
            row("pandas.read_fwf", pandas);
        } else {
            pandasMissing = true;
        }
    }
    if (pandasMissing) std::printf("pandas.read_fwf: not measured, /usr/bin/python3 has no pandas (python3-pandas)\n");
    std::printf("goals: --aavso within 10 x wc -l, --csv of a million lines within 1 s, memory at most 50 MB\n");
    if (!keep) std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
