// korvelin-robot: a night at the telescope without a person, from a plan
// to an AAVSO report, on the photometer's INDI driver and INDI mounts,
// domes and weather stations.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/sky_file.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/version.h"
#include "robot/indi_observatory.h"
#include "robot/night_run.h"
#include "robot/plan.h"
#include "robot/robot_journal.h"
#include "robot/wall_clock.h"

// Declared by the program itself, as POSIX asks; it gives the reducer this program's environment.
extern char** environ;

namespace {

// What the signal handler tells the night: stop now.
volatile std::sig_atomic_t stopAsked = 0;
// Sets the flag and nothing more, which a handler may do at any moment. The night sees it through
// the clock, which is given the flag in main.
void AskStop(int) { stopAsked = 1; }

constexpr const char* Usage =
    "Usage: korvelin-robot [OPTION]... PLAN\n"
    "\n"
    "Runs a night from the plan file PLAN in the observing directory: opens the\n"
    "dome at dusk, observes the best group of the plan that can be observed,\n"
    "one after the other, keeps the telescope safe in bad weather, closes at\n"
    "dawn and leaves the AAVSO report beside the data file.\n"
    "\n"
    "  --dir DIR      the observing directory (default: the current one)\n"
    "  --journal FILE the journal that resumes the night (default: the plan's\n"
    "                 name with .JNL)\n"
    "  --no-report    end without running the reduction\n"
    "  -h, --help     this text\n"
    "  --version      the program's version\n"
    "\n"
    "Exit status: 0 the night ended (dawn or a stop); 1 a part could not be\n"
    "reached or made safe, or the plan or star list is wrong; 64 a wrong option.\n";

// Stamps each line in UTC. The flush shows it at once even when the output goes to a file or pipe,
// and keeps it ahead of what the reducer writes to the same output.
void Say(const std::string& line) {
    std::time_t now = std::time(nullptr);
    std::tm ut{};
    gmtime_r(&now, &ut);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &ut);
    std::printf("%s %s\n", stamp, line.c_str());
    std::fflush(stdout);
}

// Puts the whole file in `text`, each line ended by a newline, even a last one that had none.
// False with the reason in `error` when it cannot be opened or read.
bool ReadText(platform::Files& files, const std::string& name, std::string& text, std::string& error) {
    int channel = files.FreeChannel();
    platform::FileError code = files.Open(channel, name, platform::FileMode::Input);
    if (code != platform::FileError::None) {
        error = name + ": " + (code == platform::FileError::NotFound ? "no such file" : "file error " + std::to_string(platform::FileErrorNumber(code)));
        return false;
    }
    text.clear();
    while (!files.AtEnd(channel)) {
        std::string line;
        // Leaves the loop rather than the function, so the channel is closed before the error is
        // reported.
        if ((code = files.ReadLine(channel, line)) != platform::FileError::None) break;
        text += line + "\n";
    }
    files.Close(channel);
    if (code != platform::FileError::None) error = name + ": file error " + std::to_string(platform::FileErrorNumber(code));
    return code == platform::FileError::None;
}

// The reduction of the night, by the reducer beside this program.
void Reduce(const std::filesystem::path& dir, const robot::Plan& plan) {
    // The path of the running program, from Linux's /proc, so the reducer is found in the same
    // directory whatever the PATH or the current directory.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::string reducer = (self.parent_path() / "korvelin-reduce").string();
    // The stem drops directory and extension: a data file NIGHT.DAT gives NIGHT_AAVSO.TXT.
    std::string stem = std::filesystem::path(plan.DataFile).stem().string();
    std::string report = stem + "_AAVSO.TXT";
    std::vector<std::string> args{reducer, "--stars", plan.SkyFile, "--aavso", report, plan.DataFile};
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must stay unchanged until the reducer
    // has been started.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The reducer starts in the observing directory, so the plan's relative names mean the same
    // files there. This program's own directory does not change.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    int status = 0;
    // posix_spawn returns the error itself, 0 for success. The program then waits, so the
    // reduction has ended before the last line is said.
    if (posix_spawn(&pid, reducer.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        Say("the reduction cannot be run: no " + reducer);
    } else if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        Say("the AAVSO report is " + (dir / report).string());
    } else {
        // -1 stands for a reducer that did not exit by itself, such as one ended by a signal.
        Say("the reduction ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
            " (what it said is above); the report may be " + (dir / report).string());
    }
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir = std::filesystem::current_path();
    std::string planName, journalName;
    bool report = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(Usage, stdout);
            return platform::ExitCode::Success;
        } else if (a == "--version") {
            std::printf("korvelin-robot %s\n", platform::PackageVersion);
            return platform::ExitCode::Success;
        } else if (a == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (a == "--journal" && i + 1 < argc) {
            journalName = argv[++i];
        } else if (a == "--no-report") {
            report = false;
        } else if (!a.empty() && a[0] != '-' && planName.empty()) {
            planName = a;
        } else {
            // Reached by an unknown option, by --dir or --journal as the last argument, and by a
            // second plan name; the first character chooses the message.
            std::fprintf(stderr, "korvelin-robot: %s %s (try 'korvelin-robot --help')\n",
                         a[0] == '-' ? "unknown option" : "one plan only, not", a.c_str());
            return platform::ExitCode::WrongOption;
        }
    }
    if (planName.empty()) {
        std::fputs("korvelin-robot: no plan named (try 'korvelin-robot --help')\n", stderr);
        return platform::ExitCode::WrongOption;
    }
    // A plan M31.PLN gives M31.JNL; any directory in the plan's name is dropped.
    if (journalName.empty()) journalName = std::filesystem::path(planName).stem().string() + ".JNL";

    platform::Files files(dir);
    std::string text, error;
    robot::Plan plan;
    // The plan is parsed only when it could be read; either step leaves its reason in `error`.
    if (!ReadText(files, planName, text, error) || !robot::ParsePlan(text, planName, plan, error)) {
        std::fprintf(stderr, "korvelin-robot: %s\n", error.c_str());
        return 1;
    }
    std::optional<astro::SkyFile> sky;
    if (!astro::ReadSkyFile(files, plan.SkyFile, sky, error) || !sky) {
        // When the read gives neither a list nor an error, the message says that the file is
        // missing.
        std::fprintf(stderr, "korvelin-robot: %s\n", sky || !error.empty() ? error.c_str() : (plan.SkyFile + ": no such file").c_str());
        return 1;
    }
    for (robot::Group& g : plan.Groups) {
        // A group gets its visits in one of two ways: from its own roles and the star list, or
        // from the observing list it names.
        bool ok = g.Olist.empty() ? robot::ResolveRoleVisits(g, *sky, error)
                                  : ReadText(files, g.Olist, text, error) && robot::OListVisits(text, g.Olist, g.Visits, error);
        if (!ok) {
            std::fprintf(stderr, "korvelin-robot: %s\n", error.c_str());
            return 1;
        }
        // Each object is looked up before any device is touched, so a misspelt name ends the
        // program here and not in the middle of the night.
        for (const robot::PlanVisit& v : g.Visits)
            if (!astro::FindStar(*sky, v.Object)) {
                std::fprintf(stderr, "korvelin-robot: group %s: %s is not in %s\n", g.Name.c_str(), v.Object.c_str(),
                             plan.SkyFile.c_str());
                return 1;
            }
    }

    // From here on a stop only sets the flag, so the night can end in order instead of being cut
    // off.
    struct sigaction action {};
    action.sa_handler = AskStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Writing to a server that has gone then gives an error instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);

    robot::IndiObservatory observatory(plan, *sky);
    if (!observatory.Start(error)) {
        Say("the observatory is not ready: " + error);
        return 1;
    }
    Say("the plan " + planName + ": " + std::to_string(plan.Groups.size()) + " groups; data file " + plan.DataFile);
    robot::WallClock clock(stopAsked);
    robot::RobotJournal journal(files, journalName);
    robot::NightRun night(plan, *sky, observatory, clock, journal, Say);
    robot::NightSummary summary = night.Run();
    // Done after a failed night too, and before the reduction, which needs only the files.
    observatory.Stop();
    if (summary.End == robot::NightEnd::Failed) {
        Say("the night failed: " + summary.Reason);
        return 1;
    }
    // Without a group taken there is nothing to reduce. A failed reduction is said but does not
    // change the exit status.
    if (report && summary.GroupsTaken > 0) Reduce(dir, plan);
    return platform::ExitCode::Success;
}
