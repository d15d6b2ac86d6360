#pragma once

#include "settings/SystemMenuItem.h"

// Posts the Command shortcut of an Edit-menu command (Ctrl+C/X/V/A by the character of the
// layout in use). Not recorded in the injected-event ledger; the Edit menu itself posts nothing.
void postSystemMenuItemShortcut(SystemMenuItem item);
