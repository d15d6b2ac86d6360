#include "plugins/PluginActionAdapters.h"

#include "access/ToastPresenter.h"
#include "actions/ScriptingEngine.h"
#include "foundation/Async.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "plugins/PluginConfigurationManager.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginManager.h"

#include <QRegularExpression>

namespace PluginActionAdapterDetail {

// Waits for a host's availability answer; everything it points to lives in the awaiting frame.
struct HostAvailability {
    PluginHost* host;
    const ActionContext* context;
    const QString* title;
    ActionAvailability* result;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const
    {
        QThread* thread = AsyncDetail::currentThread();
        ActionAvailability* out = result;
        host->isAvailable(*context, *title, [out, thread, h](ActionAvailability answer) {
            *out = answer;
            AsyncDetail::resumeLater(thread, h);
        });
    }
    void await_resume() const noexcept {}
};

void showToast(const QString& message)
{
    MainQueue::async([message] {
        ToastPresenter::shared().showToast(ToastKind::info, std::nullopt, message, 2.0, NotificationPosition::topRight);
    });
}

// One path component, so a script name never reaches outside where scripts are looked for.
bool isSingleComponent(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

SerialQueue& shellQueue()
{
    static SerialQueue queue(QStringLiteral("com.quivyx.plugin.shell-scripts"));
    return queue;
}

}  // namespace PluginActionAdapterDetail

PluginActionBase::PluginActionBase(std::shared_ptr<const Plugin> plugin, PluginAction actionInfo)
    : m_plugin(std::move(plugin)), m_actionInfo(std::move(actionInfo))
{}

QString PluginActionBase::identifier() const
{
    return m_plugin->manifest.identifier + QLatin1Char('.') + m_actionInfo.englishTitle();
}

QString PluginActionBase::title() const
{
    return m_plugin->manifest.actions.size() > 1 ? m_actionInfo.title.localizedValue()
                                                 : m_plugin->manifest.name.localizedValue();
}

std::optional<QString> PluginActionBase::iconName() const
{
    if (m_plugin->manifest.actions.size() > 1 && m_actionInfo.icon) return m_actionInfo.icon;
    return m_plugin->manifest.icon;
}

QString PluginActionBase::actionDescription() const
{
    return m_actionInfo.description ? m_actionInfo.description->localizedValue()
                                    : m_plugin->manifest.description.localizedValue();
}

JavaScriptPluginAction::JavaScriptPluginAction(std::shared_ptr<const Plugin> plugin, PluginAction actionInfo,
                                               PluginManager& manager)
    : PluginActionBase(std::move(plugin), std::move(actionInfo)), m_manager(manager)
{}

void JavaScriptPluginAction::performSynchronously(const ActionContext& context)
{
    const QString pluginIdentifier = m_plugin->manifest.identifier;
    const std::shared_ptr<PluginHost> host = m_manager.host(pluginIdentifier);
    if (!host) return;
    PluginManager* manager = &m_manager;
    host->performAction(context, m_actionInfo.englishTitle(),
                        [manager, pluginIdentifier] { manager->scheduleIdleHostRelease(pluginIdentifier, 30.0); });
}

QCoro::Task<void> JavaScriptPluginAction::perform(ActionContext context)
{
    performSynchronously(context);
    co_return;
}

QCoro::Task<ActionAvailability> JavaScriptPluginAction::isAvailable(ActionContext context)
{
    if (m_plugin->nativeAvailabilityPattern(m_actionInfo) == Plugin::NativeAvailabilityPattern::noIsAvailable)
        co_return ActionAvailability{true, false};
    if (const auto native = m_plugin->nativeAvailability(m_actionInfo, context.selectedText))
        co_return ActionAvailability{native->isAvailable, native->isContextMatch};
    // The script decides, but only when its host already runs: a test never starts one.
    const std::shared_ptr<PluginHost> host = m_manager.existingHost(m_plugin->manifest.identifier);
    if (!host) co_return ActionAvailability{true, false};
    const QString title = m_actionInfo.englishTitle();
    ActionAvailability answer;
    const PluginActionAdapterDetail::HostAvailability waiting{host.get(), &context, &title, &answer};
    co_await waiting;
    m_manager.scheduleIdleHostRelease(m_plugin->manifest.identifier, 30.0);
    co_return answer;
}

QCoro::Task<ActionAvailability> NativeScriptAction::isAvailable(ActionContext context)
{
    const auto& manifest = m_plugin->manifest;
    // AppleScript cannot run here; a shell script needs its permission and a plain file name.
    if (m_actionInfo.appleScriptFile) co_return ActionAvailability{false, false};
    if (!m_actionInfo.shellScriptFile || !manifest.hasPermission(PluginPermission::runShellScript) ||
        !PluginActionAdapterDetail::isSingleComponent(*m_actionInfo.shellScriptFile))
        co_return ActionAvailability{false, false};
    if (context.selectedText.isEmpty()) co_return ActionAvailability{true, false};
    if (m_actionInfo.rules && m_actionInfo.rules->regex) {
        const QRegularExpression pattern(*m_actionInfo.rules->regex);
        if (!pattern.isValid()) co_return ActionAvailability{false, false};
        const bool matches = pattern.match(context.selectedText).hasMatch();
        co_return ActionAvailability{matches, matches};
    }
    co_return ActionAvailability{true, false};
}

QCoro::Task<void> NativeScriptAction::perform(ActionContext context)
{
    if (m_actionInfo.appleScriptFile) {
        PluginActionAdapterDetail::showToast(
            localizedFormat("The script for '%1' is not installed. Please install it from the plugin's setup page.",
                            {m_actionInfo.title.localizedValue()}));
        co_return;
    }
    if (!m_actionInfo.shellScriptFile || !m_plugin->manifest.hasPermission(PluginPermission::runShellScript) ||
        !PluginActionAdapterDetail::isSingleComponent(*m_actionInfo.shellScriptFile))
        co_return;
    const std::optional<QString> script = m_plugin->readScript(*m_actionInfo.shellScriptFile);
    if (!script) co_return;
    const ScriptingEngine::Parameters parameters{{QStringLiteral("input"), context.selectedText}};
    const QString text = *script;
    auto run = [text, parameters] {
        ScriptingEngine engine;
        return engine.runShellScript(text, parameters);
    };
    QCoro::Task<std::optional<QString>> task = runOn(PluginActionAdapterDetail::shellQueue(), run);
    const std::optional<QString> output = co_await std::move(task);
    Q_UNUSED(output);
}

PluginActionProvider makePluginActionProvider(PluginManager& manager, PluginConfigurationManager& configuration)
{
    PluginActionProvider provider;
    provider.plugins = [&manager] { return manager.plugins(); };
    provider.makeJavaScriptAction = [&manager](std::shared_ptr<const Plugin> plugin, const PluginAction& info) {
        return std::make_shared<JavaScriptPluginAction>(std::move(plugin), info, manager);
    };
    provider.makeNativeScriptAction = [](std::shared_ptr<const Plugin> plugin, const PluginAction& info) {
        return std::make_shared<NativeScriptAction>(std::move(plugin), info);
    };
    provider.isConfigured = [&configuration](const QString& pluginIdentifier) {
        return configuration.status(pluginIdentifier).configured;
    };
    return provider;
}
