// DISPLAY: the ten-slot window manager. Everything KORVELIN shows below the
// menu bar goes through these (the message line, screen/message_line.h, too).
#pragma once

#include <string>
#include <string_view>

#include "korvelin/context/korvelin.h"

namespace korvelin {

void WCLEAR(Korvelin& k);
// Opens a window in the lowest free slot and returns its number, 0 when all
// ten are in use. In night mode the colours become 4 on 0 and are handed back.
int WOPEN(Korvelin& k, int left, int top, int right, int bottom, int& background, int& foreground,
          std::string_view title);
void WFRAME(Korvelin& k, int left, int top, int right, int bottom, int background);
void WLOCATE(Korvelin& k, int window, int columnOffset, int rowOffset);
void WNEWLINE(Korvelin& k, int window);
void WPRINT(Korvelin& k, int window, std::string_view text);
void WPRINTHI(Korvelin& k, int window, std::string_view text);
void WSCROLL(Korvelin& k, int left, int top, int right, int bottom, int lines, int attribute);

}  // namespace korvelin
