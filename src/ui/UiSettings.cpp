#include "ui/UiSettings.h"

#include "foundation/Json.h"
#include "foundation/UserDefaults.h"
#include "settings/ToolbarCornerStyle.h"

namespace {
UserDefaults& groupDefaults()
{
    return UserDefaults::suite(QStringLiteral("group.cn.corvane.quivyx.shared"));
}
}  // namespace

namespace UiSettings {

QVariant value(const QString& key)
{
    return groupDefaults().object(key);
}

QString stringSetting(const QString& key)
{
    const QVariant v = value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QString) return QStringLiteral("system");
    return v.toString();
}

double toolbarBackgroundOpacity()
{
    const QVariant v = value(toolbarBackgroundOpacityKey);
    if (!v.isValid()) return 1.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 1.0;
}

bool toolbarUsesSolidBackground()
{
    const QVariant v = value(toolbarUsesSolidBackgroundKey);
    return v.isValid() && v.typeId() == QMetaType::Bool && v.toBool();
}

bool toolbarCornerStyleIsPill()
{
    // The store's getter: JSON data, the preset `rounded` when absent or undecodable.
    const QVariant v = value(toolbarCornerStyleKey);
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return false;
    const auto style = ToolbarCornerStyle::decode(v.toByteArray());
    return style && !style->isCustom && style->preset == ToolbarCornerStyle::Preset::pill;
}

bool reduceTransparencySetting()
{
    const QVariant v = value(reduceTransparencyKey);
    return v.isValid() && v.typeId() == QMetaType::Bool && v.toBool();
}

}  // namespace UiSettings
