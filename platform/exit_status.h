// The exit statuses every program of the package shares. Each program adds
// its own below 64 (KORVELIN's are in korvelin/control/startup.h); the README
// lists them all.
#pragma once

namespace platform::ExitCode {

constexpr int Success = 0;
// A wrong option or argument (the BSD sysexits EX_USAGE); nothing was done.
constexpr int WrongOption = 64;
// No terminal that can show the screen: no terminal at all, or one without
// cursor addressing or without a terminal description (TERM=dumb, an
// unknown TERM). Nothing was drawn. The BSD sysexits EX_UNAVAILABLE.
constexpr int NoTerminal = 69;

}  // namespace platform::ExitCode
