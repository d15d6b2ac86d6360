#include "access/AccessVocabulary.h"

#include <QHash>
#include <QStringList>

namespace {

// "AX" and the case name with its first letter raised, unless the table says otherwise.
QString ruleRawValue(QString name)
{
    if (name.endsWith(QLatin1Char('_'))) name.chop(1);  // C++ keywords (delete)
    if (name.endsWith(QLatin1String("Parameterized"))) name.chop(int(qstrlen("Parameterized")));
    if (name == QLatin1String("url")) return QStringLiteral("AXURL");
    if (name == QLatin1String("rtfForRange")) return QStringLiteral("AXRTFForRange");
    if (name == QLatin1String("uiElementDestroyed")) return QStringLiteral("AXUIElementDestroyed");
    if (name == QLatin1String("switchSubrole")) return QStringLiteral("AXSwitch");
    name[0] = name[0].toUpper();
    return QStringLiteral("AX") + name;
}

template <class E>
struct Table {
    QStringList raw;
    QHash<QString, E> byRaw;
    explicit Table(const QStringList& names)
    {
        for (int i = 0; i < names.size(); ++i) {
            raw << ruleRawValue(names[i]);
            byRaw.insert(raw.last(), E(i));
        }
    }
    QString rawValue(E value) const { return raw.value(int(value)); }
    std::optional<E> fromRaw(const QString& text) const
    {
        auto it = byRaw.constFind(text);
        if (it == byRaw.constEnd()) return std::nullopt;
        return *it;
    }
};

#define QUIVYX_ACCESS_NAME(name) QStringLiteral(#name),

const Table<AccessAction>& actions()
{
    static const Table<AccessAction> t({QUIVYX_ACCESS_ACTIONS(QUIVYX_ACCESS_NAME)});
    return t;
}
const Table<AXNotification>& notifications()
{
    static const Table<AXNotification> t({QUIVYX_AX_NOTIFICATIONS(QUIVYX_ACCESS_NAME)});
    return t;
}
const Table<Role>& roles()
{
    static const Table<Role> t({QUIVYX_AX_ROLES(QUIVYX_ACCESS_NAME)});
    return t;
}
const Table<Subrole>& subroles()
{
    static const Table<Subrole> t({QUIVYX_AX_SUBROLES(QUIVYX_ACCESS_NAME)});
    return t;
}
const Table<Attribute>& attributes()
{
    static const Table<Attribute> t({QUIVYX_AX_ATTRIBUTES(QUIVYX_ACCESS_NAME)});
    return t;
}

}  // namespace

QString rawValue(AccessAction v)
{
    return actions().rawValue(v);
}
QString rawValue(AXNotification v)
{
    return notifications().rawValue(v);
}
QString rawValue(Role v)
{
    return roles().rawValue(v);
}
QString rawValue(Subrole v)
{
    return subroles().rawValue(v);
}
QString rawValue(Attribute v)
{
    return attributes().rawValue(v);
}
int rawValue(Orientation v)
{
    return int(v);
}

namespace AccessVocabulary {
std::optional<AccessAction> accessAction(const QString& raw)
{
    return actions().fromRaw(raw);
}
std::optional<AXNotification> notification(const QString& raw)
{
    return notifications().fromRaw(raw);
}
std::optional<Role> role(const QString& raw)
{
    return roles().fromRaw(raw);
}
std::optional<Subrole> subrole(const QString& raw)
{
    return subroles().fromRaw(raw);
}
std::optional<Attribute> attribute(const QString& raw)
{
    return attributes().fromRaw(raw);
}
std::optional<Orientation> orientation(int raw)
{
    if (raw < 0 || raw > 2) return std::nullopt;
    return Orientation(raw);
}
}  // namespace AccessVocabulary
