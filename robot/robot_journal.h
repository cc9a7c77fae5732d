// The robot's journal: one line for every group it completes, on the disk
// before the next group starts, so that a robot killed in the night and
// started again with the same plan takes up where it was: the groups taken
// are not taken again, the repeat intervals run from when they ended. A
// group broken off (weather, a kill) is not in it and is taken again whole;
// its readings stay in the data file.
//
//   TAKEN 2461012.384722 DEL CEP
//
// (the Julian Date the group ended, UTC, then the group's name). Lines of
// another night (older than half a day) say nothing for tonight.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "robot/plan.h"
#include "robot/scheduler.h"

namespace robot {

class RobotJournal {
public:
    RobotJournal(platform::Files& files, std::string name) : files_(files), name_(std::move(name)) {}

    // Tonight's progress of each group of the plan from the file (nothing
    // when there is no file). False with the reason when it cannot be read.
    bool Load(const Plan& plan, double nowJd, std::vector<GroupProgress>& progress, std::string& error);
    // Appends and syncs the line of a completed group.
    bool Taken(const Group& group, double endJd, std::string& error);

    const std::string& Name() const { return name_; }

private:
    platform::Files& files_;
    std::string name_;
};

}  // namespace robot
