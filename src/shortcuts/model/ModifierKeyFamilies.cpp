#include "shortcuts/model/ModifierKeyFamilies.h"

#include "settings/ShortcutRecord.h"

QList<quint64> modifierFamilyFlags(const QList<quint16>& keyCodes)
{
    QList<quint64> flags;
    for (quint16 code : keyCodes)
        if (const auto flag = modifierFlagForKeyCode(code)) flags << *flag;
    return flags;
}

quint64 flagsForHeldKeys(const QList<quint16>& keyCodes)
{
    quint64 flags = 0;
    for (quint64 flag : modifierFamilyFlags(keyCodes)) flags |= flag;
    return flags;
}
