#pragma once

// Whether toolbar items show their icon, title and shortcut hint; overrides the three settings
// for one presentation.
struct ToolbarItemDisplayOptions {
    bool showIcon = true;
    bool showText = true;
    bool showShortcut = false;
    bool operator==(const ToolbarItemDisplayOptions&) const = default;

    // The stored settings: icon and title shown unless turned off, the hint only when turned on.
    static ToolbarItemDisplayOptions fromSettings();
};
