#include "settings/UnreadableSettingValue.h"

#include <QSet>

#include <mutex>

#include "foundation/SystemLog.h"
#include "foundation/UserDefaults.h"

void keepUnreadableSettingValue(UserDefaults& defaults, const QString& key, const QByteArray& value)
{
    const QString asideKey = unreadableSettingValueKey(key);
    const bool copied = !defaults.hasStoredValue(asideKey);
    if (copied) defaults.set(asideKey, value);
    static std::mutex mutex;
    static QSet<QString> logged;
    {
        std::lock_guard guard(mutex);
        if (logged.contains(key)) return;
        logged.insert(key);
    }
    systemLog(QStringLiteral("SETTINGS stored list not readable key=%1 bytes=%2 %3")
                  .arg(key)
                  .arg(value.size())
                  .arg(copied ? QStringLiteral("kept as ") + asideKey : QStringLiteral("an earlier copy is kept")));
}
