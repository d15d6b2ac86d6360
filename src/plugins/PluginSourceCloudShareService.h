#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <memory>
#include <qcoro/qcorotask.h>

#include "plugins/model/PluginSourceCloudShareError.h"

// The record a shared plug-in source is stored as.
struct PluginSourceShareRecord {
    qint64 schemaVersion = 1;
    QString artifactType = QStringLiteral("plugin");
    QString pluginIdentifier;
    QString pluginVersion;
    QString bundleDigest;
    QByteArray source;
    qint64 sourceByteCount = 0;
    QDateTime createdAt;
};

// The share calls of a cloud database; none is built in, so sharing is unavailable until one is.
class CloudDatabase {
public:
    virtual ~CloudDatabase() = default;
    // Saves the record with a read-only share titled `title`; the share's link.
    virtual QCoro::Task<QUrl> saveSharedRecord(PluginSourceShareRecord record, QString title) = 0;
    // The record behind an opened share link.
    virtual QCoro::Task<PluginSourceShareRecord> fetchSharedRecord(QUrl shareURL) = 0;
};

// Shares plug-in sources as read-only links.
class PluginSourceCloudShareService {
public:
    static constexpr qint64 maximumSourceBytes = 50331648;  // 48 MiB

    static PluginSourceCloudShareService& shared();
    // Without a database every call fails with cloudKitUnavailable.
    void setDatabase(std::shared_ptr<CloudDatabase> database) { m_database = std::move(database); }

    // Throws PluginSourceCloudShareError.
    QCoro::Task<QUrl> createShareLink(QByteArray source, QString pluginIdentifier, QString pluginName,
                                      QString pluginVersion);

    // The source behind an opened link, written to a new private folder of its own ("<plug-in
    // identifier>.quivyxxs"); its URL. The caller removes that folder (the file's only) when done.
    // Throws PluginSourceCloudShareError, or QuivyxError when the file cannot be written.
    QCoro::Task<QUrl> acceptShare(QUrl shareURL);

private:
    std::shared_ptr<CloudDatabase> m_database;
};
