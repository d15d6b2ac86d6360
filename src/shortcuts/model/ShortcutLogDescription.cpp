#include "shortcuts/model/ShortcutLogDescription.h"

#include <QStringList>

namespace {
QString hex(quint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}
}  // namespace

QString describeModifierFlags(quint64 flags)
{
    static const std::pair<quint64, const char*> names[] = {
        {ShortcutRecord::controlFlag, "control"},   {ShortcutRecord::optionFlag, "option"},
        {ShortcutRecord::shiftFlag, "shift"},       {ShortcutRecord::commandFlag, "command"},
        {ShortcutRecord::capsLockFlag, "capsLock"},
    };
    QStringList set;
    for (const auto& [bit, name] : names)
        if (flags & bit) set << QString::fromLatin1(name);
    return set.isEmpty() ? QStringLiteral("none") : set.join(u'+');
}

QString shortcutLogDescription(const ShortcutRecord& record)
{
    QString codes = QStringLiteral("nil");
    if (record.modifierKeyCodes) {
        QStringList list;
        for (quint16 code : *record.modifierKeyCodes) list << hex(code);
        codes = list.join(u',');
    }
    return record.displayString() + QStringLiteral("{keyCode=") + hex(record.keyCode) + QStringLiteral(",flags=") +
           describeModifierFlags(record.modifierFlags) + QStringLiteral(",modifierKeyCodes=[") + codes +
           QStringLiteral("],strict=") +
           (record.strictModifierOrder ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(",tapCount=") + QString::number(record.tapCount) + u'}';
}
