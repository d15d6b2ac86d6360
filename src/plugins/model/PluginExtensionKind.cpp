#include "plugins/model/PluginExtensionKind.h"

#include "core/CoreCoding.h"
#include "foundation/Localization.h"
#include "plugins/model/PluginEnumToken.h"

namespace PluginExtensionKindText {

QString localizedTitle(PluginExtensionKind kind)
{
    return kind == PluginExtensionKind::fileAction ? localized("File Actions") : localized("Text Actions");
}

QString localizedTag(PluginExtensionKind kind)
{
    return kind == PluginExtensionKind::fileAction ? localized("File") : localized("Text");
}

PluginExtensionKind decode(const Json& json, const QString& path)
{
    const QString written = QuivyxCore::Coding::string(json, path);
    const QString token = normalizedEnumToken(written);
    static const QSet<QString> fileSpellings{QStringLiteral("file"),           QStringLiteral("fileaction"),
                                             QStringLiteral("fileactions"),    QStringLiteral("fileextension"),
                                             QStringLiteral("fileextensions"), QStringLiteral("filedocument"),
                                             QStringLiteral("filedocuments")};
    static const QSet<QString> textSpellings{QStringLiteral("text"), QStringLiteral("textaction"),
                                             QStringLiteral("textactions"), QStringLiteral("document"),
                                             QStringLiteral("documents")};
    if (fileSpellings.contains(token)) return PluginExtensionKind::fileAction;
    if (textSpellings.contains(token)) return PluginExtensionKind::textAction;
    throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("Unsupported plugin extension kind: ") + written);
}

}  // namespace PluginExtensionKindText
