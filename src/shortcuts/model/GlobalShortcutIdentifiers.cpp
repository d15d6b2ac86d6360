#include "shortcuts/model/GlobalShortcutIdentifiers.h"

bool isActionShortcutIdentifier(const QString& identifier)
{
    using namespace GlobalShortcutIdentifiers;
    if (identifier == GlobalShortcutIdentifiers::pause || identifier == clipboardHistoryShow ||
        identifier == ocrTrigger)
        return false;
    return !identifier.startsWith(menuItemPrefix) && !identifier.startsWith(basicPanelTriggerPrefix);
}
