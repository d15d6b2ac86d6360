#pragma once

#include "core/PluginManifest.h"
#include "core/ZipReader.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace QuivyxCore {

// The core module's record of one plug-in package: its manifest, where the package and its
// unpacked copy lie, a ZIP reader on the package and the category, worked out from the package's
// scripts on first read. Used from one thread at a time.
class Plugin {
public:
    // A script entry larger than this (declared or inflated) is not read: it counts as a failed read.
    static constexpr qint64 maximumScriptEntryBytes = 64 * 1024 * 1024;

    // Opens the ZIP reader on the package; its error reaches the caller unchanged.
    Plugin(PluginManifest manifest, QUrl packageURL, QUrl unpackedURL);
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const PluginManifest& manifest() const { return m_manifest; }
    const QUrl& packageURL() const { return m_packageURL; }
    const ZipReader& zipReader() const { return *m_zipReader; }
    const QUrl& unpackedURL() const { return m_unpackedURL; }

    const QString& id() const { return m_manifest.identifier; }
    bool hasConfiguration() const { return m_manifest.configuration && !m_manifest.configuration->isEmpty(); }

    // Computed on the first read unless assigned before; kept afterwards.
    PluginCategory category();
    void setCategory(PluginCategory category) { m_category = category; }

private:
    PluginCategory computeCategory() const;

    std::optional<PluginCategory> m_category;
    PluginManifest m_manifest;
    QUrl m_packageURL;
    std::unique_ptr<ZipReader> m_zipReader;
    QUrl m_unpackedURL;
};

}  // namespace QuivyxCore
