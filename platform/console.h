// What stands between the platform and the outside: the real terminal, or
// the scripted console of the tests.
#pragma once

namespace platform {

struct Platform;
class Screen;

class Console {
public:
    virtual ~Console() = default;
    // Takes pending input (keys, mouse) into io.Keyboard and io.Mouse without blocking.
    virtual void Poll(Platform& io) = 0;
    // Shows the screen (the step calls it when the screen changed).
    virtual void Present(const Screen& screen) = 0;
    // Waits at most this long for input. The real terminal blocks in poll();
    // a console on a virtual clock advances the clock instead.
    virtual void Wait(Platform& io, double seconds) = 0;
    // Sound: a tone of hz until the next call (0 = silence), and the bell.
    virtual void Sound(int /*hz*/) {}
    virtual void Bell() {}
    // The program ends: give the terminal back. With keepText the screen's
    // text stays readable afterwards (fatal screens).
    virtual void Shutdown(const Screen& /*screen*/, bool /*keepText*/) {}
};

}  // namespace platform
