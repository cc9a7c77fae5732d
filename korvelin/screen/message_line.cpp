#include "korvelin/screen/message_line.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "korvelin/screen/time_date.h"
#include "korvelin/tui/display.h"
#include "platform/step.h"

namespace korvelin {

namespace {

// Only a printable character enters an answer. Escape, Tab, Ctrl-U and
// the extended keys (a zero byte and a scan code) typed by mistake would
// otherwise go into object names, comments and header texts, and from
// there into the data file.
bool TakesKey(const std::string& key) {
    if (key.size() != 1) return false;
    unsigned char c = static_cast<unsigned char>(key[0]);
    return c >= 0x20 && c != 0x7F;
}

// Waits for the answer of a prompt: keys are taken without waiting, the
// echo is written again on every pass (a trap handler such as the help viewer
// may have redrawn the screen in between) and the clock stays current. A
// message a trap handler showed meanwhile stays until the next key; then
// the question is back.
void ReadAnswer(Korvelin& k, int echoOffset, const std::string& promptLine) {
    std::string& buffer = k.Windows.AnswerBuffer;
    std::uint64_t screenBuilt = k.Windows.Clears;
    std::uint64_t messagesShown = k.Windows.Messages;
    bool spokenOver = false;
    for (;;) {
        std::string key = k.Io.Keyboard.ReadKey();
        if (key == "\r") break;
        if (key == "\b") {
            if (!buffer.empty()) buffer.pop_back();
        } else if (TakesKey(key)) {
            buffer += key;
        }
        // The help viewer (F1) rebuilds the whole screen while a question
        // waits: the question is put back with the answer typed so far.
        int window = k.State.MessageWindow;
        if (k.Windows.Messages != messagesShown) {
            messagesShown = k.Windows.Messages;
            spokenOver = true;
        }
        if (spokenOver && !key.empty()) {
            spokenOver = false;
            WLOCATE(k, window, 1, 1);
            WNEWLINE(k, window);
            WPRINTHI(k, window, promptLine);
        }
        if (k.Windows.Clears != screenBuilt) {
            screenBuilt = k.Windows.Clears;
            WLOCATE(k, window, 1, 1);
            WPRINTHI(k, window, promptLine);
        }
        if (!spokenOver) {
            WLOCATE(k, window, echoOffset, 1);
            WPRINTHI(k, window, buffer + " ");
        }
        if (k.State.TimeWindow != 0) UpdateClock(k);
        platform::Step(k.Io, platform::UntilNextSecond(k.Io));
    }
}

}  // namespace

void MESSAGE(Korvelin& k, std::string_view text) {
    ++k.Windows.Messages;
    int window = k.State.MessageWindow;
    WNEWLINE(k, window);
    std::string line = " " + std::string(text);
    WPRINTHI(k, window, line.substr(0, std::min<std::size_t>(line.size(), 78)));
}

std::string ASKLINE(Korvelin& k, std::string_view prompt) {
    int window = k.State.MessageWindow;
    WNEWLINE(k, window);
    std::string promptLine = " " + std::string(prompt);
    WPRINTHI(k, window, promptLine);
    k.Windows.AnswerBuffer.clear();
    ReadAnswer(k, static_cast<int>(prompt.size()) + 2, promptLine);
    std::string answer = k.Windows.AnswerBuffer;
    MESSAGE(k, "");
    return answer;
}

std::string ASKDEFAULT(Korvelin& k, std::string_view prompt, std::string_view defaultAnswer) {
    int window = k.State.MessageWindow;
    WNEWLINE(k, window);
    std::string promptLine = " " + std::string(prompt) + "[" + std::string(defaultAnswer) + "]  ";
    WPRINTHI(k, window, promptLine);
    k.Windows.AnswerBuffer.clear();
    ReadAnswer(k, static_cast<int>(prompt.size() + defaultAnswer.size()) + 5, promptLine);
    std::string answer = k.Windows.AnswerBuffer.empty() ? std::string(defaultAnswer) : k.Windows.AnswerBuffer;
    MESSAGE(k, "");
    return answer;
}

}  // namespace korvelin
