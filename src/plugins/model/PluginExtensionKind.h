#pragma once

#include <QSet>
#include <QString>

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
