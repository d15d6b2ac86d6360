#include "ui/UiSettings.h"

#include "foundation/Json.h"
#include "foundation/UserDefaults.h"

namespace {
UserDefaults& groupDefaults() { return UserDefaults::suite(QStringLiteral("group.cn.corvane.quivyx.shared")); }
}

namespace UiSettings {

QVariant value(const QString& key) { return groupDefaults().object(key); }

QString stringSetting(const QString& key)
{
    const QVariant v = value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QString)
        return QStringLiteral("system");
    return v.toString();
}

double toolbarBackgroundOpacity()
{
    const QVariant v = value(toolbarBackgroundOpacityKey);
    if (!v.isValid())
        return 1.0;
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
    // Stored as JSON data: a preset is {"preset":"pill"}-like or the bare text; anything
    // undecodable counts as the preset `rounded`.
    const QVariant v = value(toolbarCornerStyleKey);
    if (!v.isValid())
        return false;
    const QByteArray data = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    try {
        const Json j = Json::parse(data.constData(), data.constData() + data.size());
        if (j.is_string())
            return j.get<std::string>() == "pill";
        if (j.is_object()) {
            for (const auto& [k, val] : j.items()) {
                if (k == "pill")
                    return true;
                if (val.is_string() && val.get<std::string>() == "pill")
                    return true;
            }
        }
    } catch (...) {
    }
    return false;
}

bool reduceTransparencySetting()
{
    const QVariant v = value(reduceTransparencyKey);
    return v.isValid() && v.typeId() == QMetaType::Bool && v.toBool();
}

} // namespace UiSettings
