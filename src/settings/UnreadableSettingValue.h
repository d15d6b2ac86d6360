#pragma once

#include <QByteArray>
#include <QString>

class UserDefaults;

// A stored list that no longer reads reads as empty, and the next save replaces it: before that
// happens its bytes are copied aside under "<key>.unreadable" (the first such copy is kept) and
// the key is named in the system log, once per key and process.
inline QString unreadableSettingValueKey(const QString& key)
{
    return key + QStringLiteral(".unreadable");
}
void keepUnreadableSettingValue(UserDefaults& defaults, const QString& key, const QByteArray& value);
