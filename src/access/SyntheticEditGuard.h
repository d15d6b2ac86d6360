#pragma once

#include <QString>

// The one rule for every synthetic paste, cut and copy, whether it goes as a key chord, a press
// of an Edit-menu item or an accessibility cut: it goes only to a focused window known not to be
// a terminal. In a terminal a paste runs as typed commands and Ctrl+C interrupts, and a window
// that cannot be identified may be one. A refused paste or cut leaves its content on the
// clipboard and says so.
namespace SyntheticEditGuard {

// Whether the focused window may receive a synthetic edit command now (asked of the key poster,
// which knows terminals; no key poster: no).
bool allowsFocusedWindow();

// The notice of a refused paste or cut.
QString refusalMessage();
// Shows that notice as a toast (from any thread).
void showRefusal();

}  // namespace SyntheticEditGuard
