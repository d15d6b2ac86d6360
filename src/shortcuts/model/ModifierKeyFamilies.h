#pragma once

#include <QList>
#include <QtGlobal>

// The family flag of each modifier key (54...62) in the list, in order: 54/55 command, 56/60
// shift, 57 Caps Lock, 58/61 option, 59/62 control. Other codes are dropped.
QList<quint64> modifierFamilyFlags(const QList<quint16>& keyCodes);

// The union of the family flags of the keys.
quint64 flagsForHeldKeys(const QList<quint16>& keyCodes);
