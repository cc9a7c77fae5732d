// The Message window for tests that drive the message line without the
// whole status screen.
#pragma once

#include "korvelin/context/korvelin.h"
#include "korvelin/tui/display.h"

namespace korvelin_test {

// A tall window, rows 12 to 25: the lines a test reads back have not yet
// scrolled away.
inline void OpenMessageWindow(korvelin::Korvelin& k) {
    int background = 1, foreground = 7;
    k.State.MessageWindow = korvelin::WOPEN(k, 1, 12, 80, 25, background, foreground, "");
}

// The status screen's own, rows 16 to 18, grey on blue, on a cleared screen.
inline void OpenStatusMessageWindow(korvelin::Korvelin& k) {
    int background = 1, foreground = 7;
    korvelin::WCLEAR(k);
    k.State.MessageWindow = korvelin::WOPEN(k, 1, 16, 80, 18, background, foreground, "Message");
}

}  // namespace korvelin_test
