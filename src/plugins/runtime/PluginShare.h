#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "actions/ActionContext.h"
#include "plugins/model/PluginPermission.h"

// The outcome of a share.
struct NativeShareResult {
    bool success = false;
    std::optional<QString> message;
    QVariantMap dictionaryRepresentation() const;
};

// The share service of a plug-in: the `share` permission is tested here; choosing the target,
// building the content and sharing belong to the file and share actions, which register
// themselves. A failure is shown as a toast and returned with its text. Any thread; waits for
// the main thread while sharing.
NativeShareResult performPluginShare(const QString& pluginIdentifier, const QList<PluginPermission>& permissions,
                                     const std::optional<ActionContext>& actionContext,
                                     const std::optional<QVariantMap>& options);
using PluginShareHandler =
    std::function<NativeShareResult(const QString& pluginIdentifier, const std::optional<ActionContext>& actionContext,
                                    const std::optional<QVariantMap>& options)>;
void setPluginShareHandler(PluginShareHandler handler);
