#pragma once

#include "platform/KeyPoster.h"
#include "settings/SystemMenuItem.h"

// Posts the Command shortcut of an Edit-menu command (Ctrl+C/X/V/A by the character of the
// layout in use). Not recorded in the injected-event ledger; the Edit menu itself posts nothing.
// Answers the poster's result (refused where the focused window is a terminal or unknown).
PostResult postSystemMenuItemShortcut(SystemMenuItem item);
