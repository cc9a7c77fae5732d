/*
 * Rebuilds each group's progress from the journal's text lines and appends a line when a group is
 * done. Load fills one GroupProgress for each of the plan's groups, in the plan's order. Taken
 * writes the form that Load parses, so the two must change together. RobotJournal keeps no
 * progress between calls; the file is the only record.
 */
#include "robot/robot_journal.h"

#include <cstdio>
#include <cstdlib>

namespace robot {

namespace {

std::string FileErrorText(const std::string& name, platform::FileError code) {
    return name + ": file error " + std::to_string(platform::FileErrorNumber(code));
}

}  // namespace

bool RobotJournal::Load(const Plan& plan, double nowJd, std::vector<GroupProgress>& progress, std::string& error) {
    progress.assign(plan.Groups.size(), GroupProgress{});
    int channel = files_.FreeChannel();
    platform::FileError code = files_.Open(channel, name_, platform::FileMode::Input);
    if (code == platform::FileError::NotFound) return true;
    if (code != platform::FileError::None) {
        error = FileErrorText(name_, code);
        return false;
    }
    int number = 0;
    while (!files_.AtEnd(channel)) {
        std::string line;
        if ((code = files_.ReadLine(channel, line)) != platform::FileError::None) {
            files_.Close(channel);
            error = FileErrorText(name_, code);
            return false;
        }
        ++number;
        if (line.empty()) continue;
        char* end = nullptr;
        // end stays null unless the line starts with TAKEN, and equals the start of the number
        // when strtod found none, so the test below refuses both.
        double jd = line.compare(0, 6, "TAKEN ") == 0 ? std::strtod(line.c_str() + 6, &end) : 0;
        if (!end || end == line.c_str() + 6 || *end != ' ') {
            files_.Close(channel);
            error = name_ + " line " + std::to_string(number) + ": not a line of the robot's journal";
            return false;
        }
        std::string name(end + 1);
        // The 0.01 day (14.4 minutes) allows for a clock set back a little. At 2461012.9 a line of
        // 2461012.384722 is 0.515 days old and is skipped; at 2461012.8 it counts.
        if (jd < nowJd - 0.5 || jd > nowJd + 0.01) continue;      // another night's
        for (std::size_t i = 0; i < plan.Groups.size(); ++i)
            if (plan.Groups[i].Name == name) {
                ++progress[i].Taken;
                if (jd > progress[i].LastEndJd) progress[i].LastEndJd = jd;
            }
    }
    files_.Close(channel);
    return true;
}

bool RobotJournal::Taken(const Group& group, double endJd, std::string& error) {
    int channel = files_.FreeChannel();
    platform::FileError code = files_.Open(channel, name_, platform::FileMode::Append);
    char jd[32];
    // Six decimals of a day are steps of about 0.09 seconds.
    std::snprintf(jd, sizeof jd, "%.6f", endJd);
    if (code == platform::FileError::None) code = files_.Write(channel, "TAKEN " + std::string(jd) + " " + group.Name);
    if (code == platform::FileError::None) code = files_.Sync(channel);
    // Closed even after a failed write or sync, so the channel is not left open; the earlier error
    // is the one reported.
    platform::FileError closed = files_.IsOpen(channel) ? files_.Close(channel) : platform::FileError::None;
    if (code == platform::FileError::None) code = closed;
    if (code != platform::FileError::None) error = FileErrorText(name_, code);
    return code == platform::FileError::None;
}

}  // namespace robot
