#pragma once

#include <QSet>
#include <QString>

#include "foundation/Json.h"
#include "settings/StoredEnum.h"

// The kind of content an action works on, and that a selection offers.
enum class PluginExtensionKind { textAction, fileAction };
QUIVYX_STORED_ENUM(PluginExtensionKind, {PluginExtensionKind::textAction, "textAction"},
                   {PluginExtensionKind::fileAction, "fileAction"});

inline size_t qHash(PluginExtensionKind kind, size_t seed = 0) noexcept
{
    return ::qHash(int(kind), seed);
}

using PluginExtensionKinds = QSet<PluginExtensionKind>;

// The kind filter of the plug-ins page and the store.
enum class PluginExtensionFilter { all, textAction, fileAction };
QUIVYX_STORED_ENUM(PluginExtensionFilter, {PluginExtensionFilter::all, "all"},
                   {PluginExtensionFilter::textAction, "textAction"},
                   {PluginExtensionFilter::fileAction, "fileAction"});

namespace PluginExtensionKindText {
// Section title and short tag of a kind.
QString localizedTitle(PluginExtensionKind kind);
QString localizedTag(PluginExtensionKind kind);
// A manifest's spelling, compared in its normalized form ("File Action", "documents" …); anything
// else fails with "Unsupported plugin extension kind: " and the value as written.
PluginExtensionKind decode(const Json& json, const QString& path = {});
}  // namespace PluginExtensionKindText
