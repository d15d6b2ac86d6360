#include "settings/OpenFileWithAppSettings.h"

#include <QFileInfo>
#include <QSet>

#include "settings/RecordCoding.h"
#include "settings/SettingsNormalizers.h"

using namespace SettingsNormalizers;
using namespace JsonCoding;

namespace {

// "fileExtensions" even when empty, else "fileExtension", else nothing; normalised.
QStringList readExtensions(const Json& json)
{
    if (const auto list = requireIfPresent<QStringList>(json, "fileExtensions")) return normalizeFileExtensions(*list);
    if (const auto single = requireIfPresent<QString>(json, "fileExtension")) return normalizeFileExtensions({*single});
    return {};
}

}  // namespace

bool fileURLMatchesExtension(const QUrl& fileURL, const QString& ext)
{
    if (ext.isEmpty()) return false;
    // A folder named *.app is matched only when it really is an application bundle.
    if (ext == QStringLiteral("app")) return isApplicationBundle(fileURL);
    const QString name = QFileInfo(fileURL.path()).fileName().toLower();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString pathExtension = dot > 0 || (dot == 0 && name.size() > 1) ? name.mid(dot + 1) : QString();
    if (pathExtension == ext) return true;
    return name.endsWith(u'.' + ext);
}

Json OpenFileWithAppRule::toJson() const
{
    Json json = Json::object();
    json["fileExtensions"] = fileExtensions;
    if (appBundleID) json["appBundleID"] = *appBundleID;
    return json;
}

std::optional<OpenFileWithAppRule> OpenFileWithAppRule::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        requireObject(json);
        OpenFileWithAppRule rule;
        rule.fileExtensions = readExtensions(json);
        rule.appBundleID = trimmedNonEmpty(requireIfPresent<QString>(json, "appBundleID"));
        return rule;
    });
}

QList<OpenFileWithAppRule> normalizeOpenFileWithAppRules(const QList<OpenFileWithAppRule>& rules)
{
    QSet<QString> claimed;
    QList<OpenFileWithAppRule> result;
    for (const OpenFileWithAppRule& rule : rules) {
        const QStringList kept = claimFileExtensions(rule.fileExtensions, claimed);
        if (kept.isEmpty()) continue;
        result.append({kept, trimmedNonEmpty(rule.appBundleID)});
    }
    return result;
}

std::optional<OpenFileWithAppRule> OpenFileWithAppSettings::rule(const QUrl& fileURL) const
{
    for (const OpenFileWithAppRule& r : rules) {
        if (r.fileExtensions.isEmpty() || !r.appBundleID) continue;
        for (const QString& ext : r.fileExtensions)
            if (fileURLMatchesExtension(fileURL, normalizeFileExtension(ext))) return r;
    }
    return std::nullopt;
}

Json OpenFileWithAppSettings::toJson() const
{
    return Json{{"rules", RecordCoding::encodeList(rules)}};
}

std::optional<OpenFileWithAppSettings> OpenFileWithAppSettings::fromJson(const Json& json)
{
    return RecordCoding::attempt([&]() -> OpenFileWithAppSettings {
        requireObject(json);
        if (const Json* rules = JsonCoding::find(json, {"rules"})) {
            const auto list = RecordCoding::decodeList<OpenFileWithAppRule>(*rules);
            if (!list) throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("rules"));
            return {normalizeOpenFileWithAppRules(*list)};
        }
        OpenFileWithAppRule single;
        single.fileExtensions =
            normalizeFileExtensions(requireIfPresent<QStringList>(json, "fileExtensions").value_or(QStringList{}));
        single.appBundleID = trimmedNonEmpty(requireIfPresent<QString>(json, "appBundleID"));
        return {normalizeOpenFileWithAppRules({single})};
    });
}

std::optional<OpenFileWithAppSettings> OpenFileWithAppSettings::decode(const QByteArray& data)
{
    return RecordCoding::decodeData<OpenFileWithAppSettings>(data);
}
