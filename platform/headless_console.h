// A console with no terminal behind it, for a program that drives the
// instrument without a screen (a remote-control driver, a test): no key
// ever arrives, nothing is shown, and a wait sleeps on a real clock or
// moves a virtual one on.
#pragma once

#include "platform/console.h"

namespace platform {

class HeadlessConsole : public Console {
public:
    void Poll(Platform&) override {}
    void Present(const Screen&) override {}
    void Wait(Platform& io, double seconds) override;
};

}  // namespace platform
