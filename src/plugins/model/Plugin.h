#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "plugins/model/PluginManifest.h"

// One installed plug-in, shared by the plug-in manager, the action engine and the actions.
struct Plugin {
    PluginManifest manifest;
    QUrl packageURL;
    QUrl unpackedURL;
    // The manifest action that opens directly with the selected text, when there is one.
    std::optional<QString> directOpenActionIdentifier;
    // Reads one entry of the package archive by its path; the plug-in manager sets it (the
    // archive reader lives above the model). None when the entry is missing or unreadable.
    std::function<std::optional<QByteArray>(const QString& entryPath)> readPackageEntry;

    const QString& id() const { return manifest.identifier; }
};
