#include "settings/UserDefaultsConfigurationValueStore.h"

#include "foundation/UserDefaults.h"

namespace QuivyxCore {

std::optional<QString> UserDefaultsConfigurationValueStore::value(const QString& key)
{
    const QVariant stored = defaults.object(key);
    switch (stored.typeId()) {
    case QMetaType::QString: return stored.toString();
    case QMetaType::LongLong:
    case QMetaType::Int: return QString::number(stored.toLongLong());
    case QMetaType::Double: return QString::number(stored.toDouble(), 'g', 17);
    default: return std::nullopt;
    }
}

void UserDefaultsConfigurationValueStore::setValue(const QString& value, const QString& key)
{
    defaults.set(key, value);
}

void UserDefaultsConfigurationValueStore::removeValue(const QString& key)
{
    defaults.remove(key);
}

}  // namespace QuivyxCore
