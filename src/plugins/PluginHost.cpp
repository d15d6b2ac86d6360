#include "plugins/PluginHost.h"

#include <mutex>

void PluginHost::setUIActionContext(const ActionContext&, const QString&) {}

void PluginHost::removeUIActionContext(const QString&) {}

void PluginHost::failUICalls(const QString&, const QString&) {}

bool PluginHost::isWellFormedUICall(const QVariantMap& body)
{
    return body.value(QStringLiteral("command")).typeId() == QMetaType::QString &&
           body.value(QStringLiteral("payload")).typeId() == QMetaType::QVariantMap;
}

void PluginHost::handleUIAPICall(const QVariantMap& body, const QString&, std::function<void(PluginUIAnswer)> reply)
{
    if (!reply) return;
    if (!isWellFormedUICall(body)) {
        reply({QVariant(), invalidUICallDescription});
        return;
    }
    reply({QVariant(), QStringLiteral("Unknown API command: ") + body.value(QStringLiteral("command")).toString()});
}

namespace PluginHostRegistry {
std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}
PluginHostFactory::Factory& factory()
{
    static PluginHostFactory::Factory value;
    return value;
}
PluginAPIActivity::Queries& queries()
{
    static PluginAPIActivity::Queries value;
    return value;
}
}  // namespace PluginHostRegistry

namespace PluginHostFactory {

void setFactory(Factory factory)
{
    std::lock_guard guard(PluginHostRegistry::lock());
    PluginHostRegistry::factory() = std::move(factory);
}

std::shared_ptr<PluginHost> make(std::shared_ptr<const Plugin> plugin)
{
    Factory factory;
    {
        std::lock_guard guard(PluginHostRegistry::lock());
        factory = PluginHostRegistry::factory();
    }
    return factory ? factory(std::move(plugin)) : nullptr;
}

}  // namespace PluginHostFactory

namespace PluginAPIActivity {

void setQueries(Queries queries)
{
    std::lock_guard guard(PluginHostRegistry::lock());
    PluginHostRegistry::queries() = std::move(queries);
}

namespace {
bool askActivity(std::function<bool(const QString&)> Queries::*query, const QString& pluginIdentifier)
{
    std::function<bool(const QString&)> fn;
    {
        std::lock_guard guard(PluginHostRegistry::lock());
        fn = PluginHostRegistry::queries().*query;
    }
    return fn && fn(pluginIdentifier);
}
}  // namespace

bool hasActiveFetchStream(const QString& pluginIdentifier)
{
    return askActivity(&Queries::hasActiveFetchStream, pluginIdentifier);
}
bool hasPendingAsyncOperations(const QString& pluginIdentifier)
{
    return askActivity(&Queries::hasPendingAsyncOperations, pluginIdentifier);
}
bool hasNativeInteractiveSessions(const QString& pluginIdentifier)
{
    return askActivity(&Queries::hasNativeInteractiveSessions, pluginIdentifier);
}

}  // namespace PluginAPIActivity
