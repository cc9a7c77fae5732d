// The filter-sequence rules and their dialogue in both filter systems.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marquel/filter_sequence.h"
#include "marquel/marquel.h"
#include "platform/testing/scenario.h"
#include "formats/text.h"

namespace {

using marquel::FilterSystem::Johnson;
using marquel::FilterSystem::Standard;

// Checks three text rules for filter sequences from tables, then plays AskFilterSequence against a
// scripted console. A script pairs a text that must appear on the screen with the keys sent once
// it is there, and Finished() then demands that the whole script was used up. The filter system is
// set on the Marquel object before the dialogue starts, because it decides what follows a declined
// sequence. The last two tests read the screen from inside a Do step, while the dialogue is still
// waiting for its next key.
TEST(FilterSequenceRules, StandardFormKeepsEachLetterOnceInStandardOrder) {
    struct Case { const char* Typed; const char* Form; };
    // The standard order is U, B, V, R, I, C, so "cvb" gives BVC. Case is ignored, the second v of
    // "ubvvri" is dropped, and characters that are not filter letters vanish, which leaves "xyz
    // 42" empty.
    const Case cases[] = {
        {"vbu", "UBV"}, {"R-V", "VR"}, {"ubvvri", "UBVRI"}, {"xyz 42", ""}, {"", ""},
        {"cvb", "BVC"}, {"C,I,R,V,B,U", "UBVRIC"}, {"Bv", "BV"},
    };
    for (const Case& c : cases) EXPECT_EQ(marquel::StandardForm(c.Typed), c.Form) << c.Typed;
}

TEST(FilterSequenceRules, OnlyTheElevenJohnsonSequencesAreAccepted) {
    // R is the one letter a sequence may skip, as in VI, BVI and UBVI. UV, UR and BI leave other
    // gaps and are refused, as are single letters and sequences with C.
    for (const char* s : {"UB", "BV", "VR", "VI", "UBV", "BVR", "BVI", "UBVR", "UBVI", "BVRI", "UBVRI"}) {
        EXPECT_TRUE(marquel::IsJohnsonSequence(s)) << s;
    }
    for (const char* s : {"", "U", "V", "UV", "UR", "BI", "UBVRIC", "VC", "BVRIC", "UBR"}) {
        EXPECT_FALSE(marquel::IsJohnsonSequence(s)) << s;
    }
}

TEST(FilterSequenceRules, JohnsonCorrectionByLengthAndFirstLetter) {
    struct Case { const char* Sequence; const char* Corrected; };
    // The letters after the first hardly matter: UV and UR both become UB, and VRI becomes BVR,
    // three letters for three. The result need not be an accepted sequence, since VC gives V and
    // IC gives I. With no letter, or C alone, the full UBVRI is the answer.
    const Case cases[] = {
        {"UV", "UB"},      {"UR", "UB"},     {"BI", "BV"},     {"VC", "V"},      {"RI", "VR"},
        {"UVR", "UBV"},    {"BRI", "BVR"},   {"VRI", "BVR"},   {"UVRI", "UBVR"}, {"BVRIC", "BVRI"},
        {"UBVRIC", "UBVRI"}, {"", "UBVRI"},  {"C", "UBVRI"},   {"I", "I"},       {"IC", "I"},
        {"U", "U"},
    };
    for (const Case& c : cases) EXPECT_EQ(marquel::JohnsonCorrection(c.Sequence), c.Corrected) << c.Sequence;
}

// One dialogue: what the screen must show and the keys typed then.
struct Exchange {
    // Awaited text; with empty Keys the exchange just checks that the text appears before the
    // script moves on.
    std::string When;
    std::string Keys;
};

struct DialogueCase {
    // Becomes part of the gtest name, so it must be unique here and hold only letters, digits or
    // underscores.
    const char* Name;
    std::int16_t System;
    std::vector<Exchange> Script;
    std::string Accepted;
};

// gtest finds this by argument-dependent lookup and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.Name; }

class FilterSequenceDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(FilterSequenceDialogue, EndsWithTheAcceptedSequence) {
    const DialogueCase& c = GetParam();
    platform::testing::Scenario s;
    // The script is queued in full before Run, because AskFilterSequence keeps control until a
    // sequence is accepted.
    for (const Exchange& e : c.Script) s.script().When(e.When).Type(e.Keys);
    marquel::Marquel m(s.Io);
    m.FilterSystem = c.System;
    s.Run([&](platform::Platform&) { marquel::AskFilterSequence(m); });
    EXPECT_EQ(s.Failure, "");
    EXPECT_TRUE(s.Console.Finished());
    EXPECT_EQ(m.FilterSequence, c.Accepted);
    // Both members must change together: the second is the accepted text padded to seven
    // characters.
    EXPECT_EQ(m.FilterSequence7, formats::PadRight(c.Accepted, 7));
}

const char* const Prompt = "Filter sequence to use:  ";
const char* const Okay = "Is this okay? <[Y]/N>";
// The default is reversed from Okay: Enter declines this offer and brings the prompt back, while
// Enter at Okay confirms the sequence.
const char* const Offer = "Is this okay? <Y/[N]>";
const char* const Invalid = "That was an invalid filter sequence!";
const char* const NotJohnson = "You did not input a vaild Johnson filter sequence.";

// In the Johnson system the rules step in after a decline: a confirmed UV is kept, a declined UV
// leads to the offer of UB, and a declined BV, being accepted already, just brings the prompt
// again. Input without filter letters skips the Okay question; Johnson then offers UBVRI, Standard
// asks anew.
INSTANTIATE_TEST_SUITE_P(
    BothSystems, FilterSequenceDialogue,
    ::testing::Values(
        DialogueCase{"JohnsonDeclinedUVIsOfferedUB", Johnson,
                     {{Prompt, "uv\r"}, {"Your filter sequence is UV", ""}, {Okay, "N"},
                      {NotJohnson, ""}, {"Your filter sequence has been converted to UB ", ""}, {Offer, "Y"}},
                     "UB"},
        DialogueCase{"JohnsonAllSixLettersDropTheC", Johnson,
                     {{Prompt, "CIRVBU\r"}, {"Your filter sequence is UBVRIC", ""}, {Okay, "n"},
                      {"converted to UBVRI ", ""}, {Offer, "y"}},
                     "UBVRI"},
        DialogueCase{"JohnsonNoFilterLettersIsOfferedUBVRI", Johnson,
                     {{Prompt, "xyz\r"}, {Invalid, ""}, {"converted to UBVRI ", ""}, {Offer, "y"}},
                     "UBVRI"},
        DialogueCase{"JohnsonSingleLetterStaysUnchanged", Johnson,
                     {{Prompt, "i\r"}, {Okay, "n"}, {"converted to I ", ""}, {Offer, "Y"}},
                     "I"},
        DialogueCase{"JohnsonDeclinedOfferAsksAgain", Johnson,
                     {{Prompt, "uv\r"}, {Okay, "n"}, {"converted to UB ", ""}, {Offer, "\r"},
                      {Prompt, "b v\r"}, {"Your filter sequence is BV", ""}, {Okay, "y"}},
                     "BV"},
        DialogueCase{"JohnsonDeclinedAcceptedSequenceGetsNoOffer", Johnson,
                     {{Prompt, "bv\r"}, {Okay, "n"}, {Prompt, "vbu\r"}, {"Your filter sequence is UBV", ""},
                      {Okay, "y"}},
                     "UBV"},
        DialogueCase{"JohnsonConfirmedUVIsKept", Johnson,
                     {{Prompt, "uv\r"}, {Okay, "x"}},
                     "UV"},
        DialogueCase{"StandardConfirmedUVIsKept", Standard,
                     {{Prompt, "vu\r"}, {"Your filter sequence is UV", ""}, {Okay, "\r"}},
                     "UV"},
        DialogueCase{"StandardNoFilterLettersAsksAgain", Standard,
                     {{Prompt, "xyz\r"}, {Invalid, ""}, {Prompt, "cvb\r"},
                      {"Your filter sequence is BVC", ""}, {Okay, "Y"}},
                     "BVC"},
        DialogueCase{"StandardDeclinedAsksAgainWithoutOffer", Standard,
                     {{Prompt, "CU\r"}, {Okay, "N"}, {Prompt, "r\r"}, {Okay, "y"}},
                     "R"}),
    [](const ::testing::TestParamInfo<DialogueCase>& param) { return std::string(param.param.Name); });

// Declining an accepted sequence must not show the Johnson offer at all.
TEST(FilterSequenceDialogueScreen, NoOfferAfterDecliningAnAcceptedSequence) {
    platform::testing::Scenario s;
    // Starts as true so that the test fails if the Do step below never runs.
    bool offered = true;
    s.script().When(Prompt).Type("bv\r").When(Okay).Type("n").When(Prompt).Do([&](platform::Platform& io) {
        offered = io.Screen.Contains("vaild");
    }).Type("bv\r").When(Okay).Type("y");
    marquel::Marquel m(s.Io);
    m.FilterSystem = Johnson;
    s.Run([&](platform::Platform&) { marquel::AskFilterSequence(m); });
    EXPECT_EQ(s.Failure, "");
    EXPECT_FALSE(offered);
}

TEST(FilterSequenceDialogueScreen, WindowTextsOfEachSystem) {
    for (std::int16_t system : {Johnson, Standard}) {
        platform::testing::Scenario s;
        std::vector<std::string> rows;
        s.script().When(Prompt).Do([&](platform::Platform& io) {
            // rows[0] to rows[5] hold screen rows 15 to 20, and rows[6] holds row 3 with the
            // prompt. Rows and columns count from 1 but string positions from 0, so substr(19, 42)
            // covers columns 20 to 61.
            for (int r = 15; r <= 20; ++r) rows.push_back(io.Screen.RowText(r));
            rows.push_back(io.Screen.RowText(3));
        }).Type("v\r").When(Okay).Type("y");
        marquel::Marquel m(s.Io);
        m.FilterSystem = system;
        s.Run([&](platform::Platform&) { marquel::AskFilterSequence(m); });
        ASSERT_EQ(s.Failure, "");
        // An assertion that stops the test, since the indexing below would run past the end if the
        // Do step had not filled the vector.
        ASSERT_EQ(rows.size(), 7u);
        // Rows 15-20, the window from column 20 to 61; the title centred on the top edge.
        EXPECT_EQ(rows[0].substr(19, 42), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB5 Filter Sequence "
                                          "\xC6\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
        EXPECT_EQ(rows[5].substr(19, 42), "\xC8" + std::string(40, '\xCD') + "\xBC");
        if (system == Johnson) {
            EXPECT_EQ(rows[1].substr(19, 42), "\xBA Filter sequences must be in the order: \xBA");
            EXPECT_EQ(rows[2].substr(31, 17), "U - B - V - R - I");
            EXPECT_EQ(rows[4].substr(21, 31), "Ex: VR, UBV, BVRI, UBVRIC, etc.");
        } else {
            EXPECT_EQ(rows[1].substr(21, 37), "Filter sequences may be in ANY order.");
            // This line runs over the right edge up to column 77.
            EXPECT_EQ(rows[2].substr(21, 57), "No error checking will be performed on filter sequences. ");
        }
        EXPECT_EQ(rows[6].substr(0, 25), Prompt);
    }
}

}  // namespace
