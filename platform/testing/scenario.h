// A whole program run for a test: a fresh temporary observing directory with
// the fixture files a test gives it, a virtual clock, a scripted console and
// the platform record over them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/testing/scripted_console.h"

namespace platform::testing {

class Scenario {
    std::filesystem::path dir_;   // made first: the members below use it

public:
    // The clock starts at 15 January 2026, 21:00:00 unless set otherwise.
    Scenario();
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }
    void WriteFile(const std::string& name, const std::string& contents);
    std::string ReadFile(const std::string& name) const;   // empty when missing
    bool Exists(const std::string& name) const;
    // Copies a file of the source tree (e.g. "site/FILTERS.CFG") into the directory.
    void CopyFromSource(const std::string& relativePath, const std::string& name = "");

    VirtualClock Clock{2026, 1, 15, 21 * 3600.0};
    ScriptedConsole Console;
    platform::Files Files;
    Platform Io;
    ScriptedConsole& script() { return Console; }
    Screen& screen() { return Io.Screen; }

    // Runs the program until it returns or ends through Platform::End and
    // gives its exit status (0 when it returned). A stuck script is a test
    // failure whose message holds the screen; the status is then -1.
    int Run(const std::function<void(Platform&)>& program);
    std::string Failure;   // why the last Run failed, empty when it did not
};

// Lines of a text file split at CR LF (the CR removed), for comparing data files.
std::vector<std::string> Lines(const std::string& contents);

}  // namespace platform::testing
