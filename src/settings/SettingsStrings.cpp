#include "settings/SettingsStrings.h"

#include <mutex>

#include "foundation/Localization.h"

namespace SettingsStrings {

void ensureRegistered()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Localization::addEnglish({
            {"ModifierSideShortLeft", "L"},
            {"ModifierSideShortRight", "R"},
            {"Trigger_Key_Command", "Ctrl"},
            {"Trigger_Key_Option", "Alt"},
            {"Trigger_Key_Control", "Super"},
            {"Original_Image", "Original"},
            {"Original_Video", "Original"},
            {"Copy Time: Oldest First", "Oldest First"},
            {"Copy Time: Newest First", "Newest First"},
        });
    });
}

}  // namespace SettingsStrings
