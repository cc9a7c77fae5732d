// The message line of the Message window: one line of news, and the two
// questions that wait for a typed answer. All of KORVELIN's prompts go
// through these.
#pragma once

#include <string>
#include <string_view>

#include "korvelin/context/korvelin.h"

namespace korvelin {

void MESSAGE(Korvelin& k, std::string_view text);
std::string ASKLINE(Korvelin& k, std::string_view prompt);
std::string ASKDEFAULT(Korvelin& k, std::string_view prompt, std::string_view defaultAnswer);

}  // namespace korvelin
