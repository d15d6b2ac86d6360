#include "plugins/PluginSourceCloudShareService.h"

#include "access/PrivateTemporaryFolder.h"
#include "foundation/Localization.h"
#include "foundation/Scheduler.h"
#include "plugins/format/QuivyxSourceCodec.h"

#include <QDir>
#include <QRegularExpression>

PluginSourceCloudShareService& PluginSourceCloudShareService::shared()
{
    static PluginSourceCloudShareService* instance = new PluginSourceCloudShareService();
    return *instance;
}

QCoro::Task<QUrl> PluginSourceCloudShareService::createShareLink(QByteArray source, QString pluginIdentifier,
                                                                 QString pluginName, QString pluginVersion)
{
    using E = PluginSourceCloudShareError;
    const std::shared_ptr<CloudDatabase> database = m_database;
    if (!database) throw E(E::Case::cloudKitUnavailable);
    if (source.size() > maximumSourceBytes) throw E(E::Case::sourceTooLarge, maximumSourceBytes);
    const QuivyxSourcePackage package = QuivyxSourceCodec::decode(source, QuivyxSourceLimits::standard);
    if (!package.header.integrity) throw E(E::Case::invalidSharedRecord);
    PluginSourceShareRecord record;
    record.pluginIdentifier = pluginIdentifier;
    record.pluginVersion = pluginVersion;
    record.bundleDigest = package.header.integrity->bundleDigest;
    record.sourceByteCount = source.size();
    record.source = std::move(source);
    record.createdAt = Scheduler::shared().now();
    QCoro::Task<QUrl> saving = database->saveSharedRecord(std::move(record), pluginName);
    const QUrl link = co_await std::move(saving);
    if (!link.isValid() || link.isEmpty()) throw E(E::Case::missingShareURL);
    co_return link;
}

QCoro::Task<QUrl> PluginSourceCloudShareService::acceptShare(QUrl shareURL)
{
    using E = PluginSourceCloudShareError;
    const std::shared_ptr<CloudDatabase> database = m_database;
    if (!database) throw E(E::Case::cloudKitUnavailable);
    QCoro::Task<PluginSourceShareRecord> fetching = database->fetchSharedRecord(shareURL);
    const PluginSourceShareRecord record = co_await std::move(fetching);
    if (record.artifactType != QLatin1String("plugin") || record.source.isEmpty())
        throw E(E::Case::invalidSharedRecord);
    if (record.source.size() > maximumSourceBytes) throw E(E::Case::sourceTooLarge, maximumSourceBytes);
    // The identifier comes from someone else's record: it only names the file, within the folder.
    QString name = record.pluginIdentifier;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) name.prepend(QStringLiteral("SharedPlugin"));
    // A folder per acceptance, so removing it after the installation touches nothing else.
    const std::optional<QString> shares = PrivateTemporaryFolder::folder(QStringLiteral("plugin-shares"));
    const std::optional<QString> folder =
        shares ? PrivateTemporaryFolder::makeUniqueSubfolder(*shares) : std::optional<QString>();
    const std::optional<QUrl> file =
        folder ? PrivateTemporaryFolder::writeFile(*folder, name + QStringLiteral(".quivyxxs"), record.source)
               : std::optional<QUrl>();
    if (!file) {
        if (folder) QDir(*folder).removeRecursively();
        throw QuivyxError(localized("The shared plugin source could not be saved."));
    }
    co_return *file;
}
