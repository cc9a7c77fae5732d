// Filter sequences of a block: the standard form (the letters U B V R I C
// that occur, each once, in that order), the accepted Johnson sequences and
// the correction offered for any other, and the dialogue that asks for one.
#pragma once

#include <string>
#include <string_view>

#include "marquel/marquel.h"

namespace marquel {

inline constexpr std::string_view FilterLetters = "UBVRIC";

std::string StandardForm(std::string_view typed);
bool IsJohnsonSequence(std::string_view sequence);
// The nearest accepted Johnson sequence (a single letter stays as it is).
std::string JohnsonCorrection(std::string_view sequence);

// Asks until a sequence is accepted; sets m.FilterSequence and its copy.
void AskFilterSequence(Marquel& m);

}  // namespace marquel
