// Everything a program reaches of the machine, gathered in one record that
// the program's context holds by reference.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/ports.h"
#include "platform/screen.h"
#include "platform/speaker.h"

namespace platform {

// Thrown by Platform::End; the program's main catches it, gives the terminal
// back and returns the status. Nothing else catches it, except to write what
// the program holds on an end signal and throw it on.
struct ProgramEnd {
    int Status = 0;
    int Signal = 0;   // the end signal (SIGINT, SIGTERM, SIGHUP) that asked for it, 0 for none
};

struct Platform {
    Platform(platform::Console& screenAndKeys, platform::Clock& clocks, platform::Files& fileSystem, PortBus* board = nullptr)
        : Console(screenAndKeys), Clock(clocks), Files(fileSystem), Ports(board), Speaker(screenAndKeys) {}

    platform::Console& Console;
    platform::Clock& Clock;
    platform::Files& Files;
    PortBus* Ports;   // the interface board (KORVELIN only)

    platform::Screen Screen;
    platform::Keyboard Keyboard;
    MouseDriver Mouse;
    platform::Speaker Speaker;

    // Presenting: the screen version and time of the last frame sent.
    std::uint64_t PresentedVersion = 0;
    double PresentedAt = -1.0;
    // The step: key and mouse activity seen by the last step.
    std::uint64_t SteppedActivity = 0;

    // Ends the program at once: every file is closed. Does not return.
    [[noreturn]] void End(int status);
    // The same for an end signal, with the status 128 + the signal: the
    // program may still write what it holds before it is gone.
    [[noreturn]] void EndOnSignal(int signal);
};

}  // namespace platform
