#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/TranslatableString.h"
#include "foundation/Json.h"
#include "plugins/model/PluginExtensionKind.h"

enum class PluginShareTargetKind { systemPicker, airDrop, urlScheme, openWithApp };
QUIVYX_STORED_ENUM(PluginShareTargetKind, {PluginShareTargetKind::systemPicker, "systemPicker"},
                   {PluginShareTargetKind::airDrop, "airDrop"}, {PluginShareTargetKind::urlScheme, "urlScheme"},
                   {PluginShareTargetKind::openWithApp, "openWithApp"});

enum class PluginShareContentKind { text, url, file, image };
QUIVYX_STORED_ENUM(PluginShareContentKind, {PluginShareContentKind::text, "text"}, {PluginShareContentKind::url, "url"},
                   {PluginShareContentKind::file, "file"}, {PluginShareContentKind::image, "image"});
inline size_t qHash(PluginShareContentKind kind, size_t seed = 0) noexcept
{
    return ::qHash(int(kind), seed);
}

// A place a plug-in offers to send the selection to.
struct PluginShareTarget {
    QString id;
    QuivyxCore::TranslatableString name;
    std::optional<QString> icon;
    std::optional<QuivyxCore::TranslatableString> description;
    PluginShareTargetKind kind = PluginShareTargetKind::systemPicker;
    // Empty when the manifest gave none (or an empty list): the kind's default set applies.
    QList<PluginShareContentKind> supportedContent;
    std::optional<QStringList> supportedFileExtensions;
    std::optional<QString> urlTemplate;
    std::optional<QString> webFallback;
    std::optional<QStringList> bundleIdentifiers;
    std::optional<PluginExtensionKind> extensionKind;

    bool operator==(const PluginShareTarget&) const = default;

    // The declared content kinds, else the kinds the target's kind takes by default.
    QSet<PluginShareContentKind> supportedContentKinds() const;

    // The target a plug-in shares through when it names none.
    static PluginShareTarget systemDefault();

    Json toJson() const;
    // "kind" and "supportedContent" accept several spellings ("Deep Link", "photos" …).
    static PluginShareTarget fromJson(const Json& json, const QString& path = {});
};
