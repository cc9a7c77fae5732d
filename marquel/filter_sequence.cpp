#include "marquel/filter_sequence.h"

#include <array>
#include <cctype>

#include "marquel/toolkit.h"
#include "formats/text.h"

namespace marquel {

namespace {
constexpr std::array<std::string_view, 11> JohnsonSequences = {
    "UB", "BV", "VR", "VI", "UBV", "BVR", "BVI", "UBVR", "UBVI", "BVRI", "UBVRI"};

// By the length (2 to 5) and the first letter (U B V R I) of the sequence.
constexpr std::string_view Corrections[4][5] = {
    {"UB", "BV", "VR", "VR", "VI"},
    {"UBV", "BVR", "BVR", "BVR", "BVI"},
    {"UBVR", "BVRI", "BVRI", "BVRI", "UBVI"},
    {"UBVRI", "", "", "", ""},
};

// Draws the window and its help, reads one line and brings it into the standard form.
std::string ReadOneSequence(Marquel& m) {
    const Window& w = FilterSequenceWindow;
    DrawWindow(m, w, "Filter Sequence");
    if (m.FilterSystem == FilterSystem::Johnson) {
        PlaceInWindow(m, w, 1, 2);
        WriteText(m, "Filter sequences must be in the order:");
        PlaceInWindow(m, w, 2, 12);
        WriteText(m, "U - B - V - R - I");
        PlaceInWindow(m, w, 4, 2);
        WriteText(m, "Ex: VR, UBV, BVRI, UBVRIC, etc.");
    } else {
        PlaceInWindow(m, w, 1, 2);
        WriteText(m, "Filter sequences may be in ANY order.");
        PlaceInWindow(m, w, 2, 2);
        WriteText(m, "No error checking will be performed on filter sequences.");
    }
    // The question's row starts blank, so that a second try never shows
    // the tail of an earlier, longer answer.
    m.Io.Screen.SetColour(White, Black);
    m.Io.Screen.Locate(3, 1);
    m.Io.Screen.Write(std::string(platform::Screen::Columns, ' '));
    m.Io.Screen.Locate(3, 1);
    return StandardForm(LineInput(m, "Filter sequence to use:  "));
}

// One line of the dialogue, blanked to the right edge so that nothing of a
// longer line written there before stays behind.
void Say(Marquel& m, const std::string& text) {
    WriteText(m, formats::PadRight(text, platform::Screen::Columns), true);
}

void Store(Marquel& m, const std::string& sequence) {
    m.FilterSequence = sequence;
    m.FilterSequence7 = formats::PadRight(sequence, 7);
}
}  // namespace

std::string StandardForm(std::string_view typed) {
    std::string upper = formats::Upper(typed);
    std::string sequence;
    for (char letter : FilterLetters) {
        if (upper.find(letter) != std::string::npos) sequence.push_back(letter);
    }
    return sequence;
}

bool IsJohnsonSequence(std::string_view sequence) {
    for (std::string_view accepted : JohnsonSequences) {
        if (sequence == accepted) return true;
    }
    return false;
}

std::string JohnsonCorrection(std::string_view sequence) {
    std::string s(sequence);
    if (!s.empty() && s.back() == 'C') s.pop_back();
    if (s.empty()) s = "UBVRI";
    if (s.size() < 2 || s.size() > 5) return s;
    std::size_t first = std::string_view("UBVRI").find(s[0]);
    if (first == std::string_view::npos) return s;
    std::string_view corrected = Corrections[s.size() - 2][first];
    return corrected.empty() ? s : std::string(corrected);
}

void AskFilterSequence(Marquel& m) {
    for (;;) {
        std::string sequence = ReadOneSequence(m);
        Store(m, sequence);
        if (sequence.empty()) {
            Say(m, "That was an invalid filter sequence!");
        } else {
            Say(m, "Your filter sequence is " + sequence);
            Say(m, "Is this okay? <[Y]/N>");
            std::string key = WaitForKey(m);
            if (key != "N" && key != "n") return;
            m.Io.Screen.Clear();
        }
        if (m.FilterSystem == FilterSystem::Johnson && !IsJohnsonSequence(sequence)) {
            std::string corrected = JohnsonCorrection(sequence);
            Store(m, corrected);
            Say(m, "You did not input a vaild Johnson filter sequence.");
            Say(m, "Your filter sequence has been converted to " + corrected);
            Say(m, "Is this okay? <Y/[N]>");
            std::string key = WaitForKey(m);
            if (key == "Y" || key == "y") return;
        }
    }
}

}  // namespace marquel
