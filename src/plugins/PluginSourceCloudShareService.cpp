#include "plugins/PluginSourceCloudShareService.h"

#include "foundation/Scheduler.h"
#include "plugins/format/QuivyxSourceCodec.h"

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
