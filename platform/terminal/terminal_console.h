// The real terminal: /dev/tty in raw mode (on the alternate screen where
// the terminal has one), showing
// the Screen through the renderer and feeding keys and the mouse through the
// key decoder. The terminal is given back on every way out: Shutdown, the
// end signals (the program ends through its normal end at the next step),
// crash signals, and stop and continue. The class is written in the files
// of its concerns: terminal_signals, terminal_modes (the tty modes),
// terminal_queries and terminal_sound; this file's own .cpp reads the input
// and presents the frames.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"

namespace platform::terminal {

class TerminalConsole : public Console {
public:
    // Takes over the terminal; on failure returns null with one line in
    // error, having written nothing to the terminal: no terminal, one that
    // is already taken, or one the screen cannot be drawn on (TERM unset,
    // without a terminfo description, or without cursor addressing).
    static std::unique_ptr<TerminalConsole> Open(std::string& error);
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    void Poll(Platform& io) override;
    void Present(const Screen& screen) override;
    void Wait(Platform& io, double seconds) override;
    void Sound(int hz) override;
    void Bell() override;
    void Shutdown(const Screen& screen, bool keepText) override;

    // What the terminal turned out to be (the terminal check shows it).
    const std::string& TermName() const { return termName_; }
    bool Utf8() const { return renderer_.Options().Utf8; }
    int Colours() const { return renderer_.Options().Colours; }
    bool KittyKeyboard() const { return kitty_; }
    bool AlternateScreen() const { return !enterAlternate_.empty(); }
    bool Mouse() const { return mouse_; }
    bool LinuxConsole() const { return linuxConsole_; }

private:
    TerminalConsole(int tty, int wakeRead, RenderOptions options);
    void Start();
    void Deliver(Platform& io, const std::vector<InputEvent>& events);
    void ReadSize();
    void Redraw(const Screen& screen);
    void WriteOut(const std::string& bytes);

    // The tty modes (terminal_modes.cpp). What entering the program's modes
    // writes, and leaving them (the mouse switched off first unless that was
    // done already).
    std::string EnterModes() const;
    std::string LeaveModes(bool withMouse) const;
    // Raw mode and the program's modes; given back once, unless a signal
    // handler has already done it.
    void EnterRawMode();
    void RestoreModes();

    // The signals (terminal_signals.cpp). The strings the signal handlers
    // write, as the modes now stand.
    void Prepare();
    // What the handlers left for the step: the self-pipe's size change and
    // continue, the end signal handed to the program, the halt request.
    void TakeSignals(Platform& io, bool& resized, bool& redraw);

    // The queries (terminal_queries.cpp).
    void ProbeLinuxConsole();
    // Reads what the terminal sends before the deadline (monotonic seconds); 0 when nothing came.
    ssize_t ReadBefore(double deadline, char* buffer, std::size_t size);
    void QueryKeyboardProtocol();
    void EnableKittyKeyboard();
    void DrainMouse();

    int tty_;
    int wakeRead_;
    std::string termName_;
    std::string enterAlternate_, leaveAlternate_;   // empty: no alternate screen
    bool mouse_ = false;
    Renderer renderer_;
    KeyDecoder decoder_;
    std::vector<InputEvent> early_;   // input that came in with the replies at start
    bool kitty_ = false;
    bool linuxConsole_ = false;
    bool consoleSound_ = false;
    bool hungUp_ = false;
    bool done_ = false;
    bool ending_ = false;   // the end signal has been handed to the program
    int rows_ = 25, columns_ = 80;
    bool tooSmall_ = false;
    bool noticeShown_ = false;
    bool altDown_ = false;
    bool fresh_ = false;       // the last poll delivered input
    double lastShiftPoll_ = -1;
    double lastBell_ = -1;
};

}  // namespace platform::terminal
