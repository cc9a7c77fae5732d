// PULLDOWN and USERINP: the menu bar of row 1, its table and engine, and the
// two tests that open it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "korvelin/context/korvelin.h"

namespace korvelin {

void MENUBUILD(Korvelin& k);
void FILTERNAMES(Korvelin& k);
void MENUSTATE(Korvelin& k);
// Runs the menu engine; menu 1-7 and item (0 = nothing chosen).
void MENURUN(Korvelin& k, int& menu, int& item);
int ALTHELD(Korvelin& k);
int BARCLICK(Korvelin& k);
std::array<int, 4> MOUSEX(Korvelin& k, double function, double second, double third, double fourth);
std::string FILTERLETTERS(Korvelin& k, int position);
int FILTERFIND(Korvelin& k, std::string_view text);
// The two-tone beep of refused menu actions (700 Hz, then 880 Hz).
void MenuBeep(Korvelin& k);

}  // namespace korvelin
