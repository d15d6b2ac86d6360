#include "plugins/runtime/PluginAPI.h"

#include <QHash>
#include <QMutexLocker>

#include <mutex>

#include "feedback/NotificationManager.h"
#include "foundation/Text.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"

namespace {

// The three registries; each lock guards one table and is never held while calling out.
struct PluginAPIRegistries {
    std::mutex asyncMutex;
    QHash<QString, qint64> asyncOperationCounts;
    std::mutex streamMutex;
    QHash<QString, std::shared_ptr<PluginFetchStreamSession>> fetchStreams;
    std::mutex sessionMutex;
    QHash<QString, QSet<QString>> nativeInteractiveSessions;

    static PluginAPIRegistries& shared()
    {
        static PluginAPIRegistries registries;
        return registries;
    }
};

const QString kHistoryContextBegin = QStringLiteral("<!-- QuivyxAIHistoryContext:BEGIN -->");
const QString kHistoryContextEnd = QStringLiteral("<!-- QuivyxAIHistoryContext:END -->");

ToastKind pluginApiToastKind(NotificationManager::FeedbackSeverity severity)
{
    switch (severity) {
    case NotificationManager::FeedbackSeverity::success: return ToastKind::success;
    case NotificationManager::FeedbackSeverity::warning: return ToastKind::warning;
    case NotificationManager::FeedbackSeverity::error: return ToastKind::error;
    case NotificationManager::FeedbackSeverity::info: break;
    }
    return ToastKind::info;
}

// A script context of placeholder values: every member must be text, else no replacements.
ScriptingEngine::Parameters pluginApiScriptParameters(const QVariant& context)
{
    ScriptingEngine::Parameters parameters;
    if (context.typeId() != QMetaType::QVariantMap) return parameters;
    const QVariantMap map = context.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString) return {};
        parameters.insert(it.key(), it.value().toString());
    }
    return parameters;
}

}  // namespace

PluginAPI::PluginAPI(Setup setup)
    : m_plugin(std::move(setup.plugin)),
      m_actionContext(std::move(setup.actionContext)),
      m_callbacks(std::move(setup.callbacks)),
      m_processGroups(std::move(setup.processGroups))
{
    if (m_plugin) {
        m_pluginIdentifier = m_plugin->identifier;
        m_permissions = m_plugin->permissions;
    }
}

PluginAPI::~PluginAPI()
{
    tearDownAIResponseBubbles();
    tearDownInteractiveMedia();
    QMutexLocker locker(&m_transientAccessibleFilePathsLock);
    m_transientAccessibleFilePaths.clear();
}

bool PluginAPI::isSandboxed()
{
    return qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
}

QVariantMap PluginAPI::screenSize() const
{
    const QSizeF size = PluginRuntimeEnvironment::shared().mainScreenSize();
    return {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}};
}

// MARK: Configuration values and scripts

QString PluginAPI::getConfig(const QString& key) const
{
    const PluginRuntimeConfigurationItem* item = manifestConfigurationItem(key);
    const bool isSecure = item && item->isSecure;
    return PluginRuntimeEnvironment::shared()
        .pluginConfigurationValue(key, m_pluginIdentifier, isSecure)
        .value_or(QString());
}

void PluginAPI::setConfig(const QString& key, const QString& value) const
{
    const PluginRuntimeConfigurationItem* item = manifestConfigurationItem(key);
    if (!item) return;  // undeclared keys are never stored
    const QString stored = key == QLatin1String("responseSystemPrompt") ? cleanedResponseSystemPrompt(value) : value;
    PluginRuntimeEnvironment::shared().setPluginConfigurationValue(stored, key, m_pluginIdentifier, item->isSecure);
}

QString PluginAPI::cleanedResponseSystemPrompt(const QString& value)
{
    QString text = value;
    for (;;) {
        const qsizetype begin = text.indexOf(kHistoryContextBegin);
        if (begin < 0) break;
        const qsizetype end = text.indexOf(kHistoryContextEnd, begin + kHistoryContextBegin.size());
        if (end < 0) break;
        text.remove(begin, end + kHistoryContextEnd.size() - begin);
    }
    return text.trimmed();
}

std::optional<QString> PluginAPI::runAppleScript(const QString& script, const QVariant& context)
{
    if (!hasPermission(PluginPermission::runAppleScript)) return std::nullopt;
    if (!m_scriptingEngine) m_scriptingEngine = std::make_unique<ScriptingEngine>();
    return m_scriptingEngine->runAppleScript(script, pluginApiScriptParameters(context));
}

std::optional<QString> PluginAPI::runShellScript(const QString& script, const QVariant& context)
{
    if (!hasPermission(PluginPermission::runShellScript)) return std::nullopt;
    if (!m_scriptingEngine) m_scriptingEngine = std::make_unique<ScriptingEngine>();
    return m_scriptingEngine->runShellScript(script, pluginApiScriptParameters(context), m_processGroups.get());
}

// MARK: Clipboard

void PluginAPI::writeToClipboard(const QString& text)
{
    if (!hasPermission(PluginPermission::clipboardWrite)) return;
    PluginRuntimeEnvironment::shared().writeClipboardText(text);
}

bool PluginAPI::copyImage(const QString& image, const QVariantMap& options)
{
    if (!hasPermission(PluginPermission::clipboardWrite)) return false;
    const DataURLParts parts = parseDataURL(image);
    const QByteArray bytes = QByteArray::fromBase64(parts.payload.toLatin1());
    if (bytes.isEmpty()) return false;
    auto firstText = [&options](std::initializer_list<const char*> keys) -> std::optional<QString> {
        for (const char* key : keys) {
            const QVariant value = options.value(QLatin1String(key));
            if (value.typeId() == QMetaType::QString) return value.toString();
        }
        return std::nullopt;
    };
    std::optional<QString> mimeType = firstText({"mimeType", "type"});
    if (!mimeType) mimeType = parts.mimeType;
    const std::optional<QString> fileName = firstText({"filename", "fileName", "name"});
    bool fileBacked = true;
    if (options.value(QStringLiteral("fileBacked")).typeId() == QMetaType::Bool)
        fileBacked = options.value(QStringLiteral("fileBacked")).toBool();
    else if (options.contains(QStringLiteral("copyAsFile")))
        // Only a Boolean false turns file backing off.
        fileBacked = options.value(QStringLiteral("copyAsFile")).typeId() != QMetaType::Bool ||
                     options.value(QStringLiteral("copyAsFile")).toBool();
    return PluginRuntimeEnvironment::shared().writeImage(bytes, mimeType, fileName, fileBacked);
}

void PluginAPI::pasteText(const QString& text)
{
    if (!hasPermission(PluginPermission::paste)) return;
    beginAsyncOperation(m_pluginIdentifier);
    const QString identifier = m_pluginIdentifier;
    PluginRuntimeEnvironment::shared().pasteText(text, [identifier] { endAsyncOperation(identifier); });
}

QString PluginAPI::getClipboard()
{
    if (!hasPermission(PluginPermission::clipboardRead)) return QString();
    return PluginRuntimeEnvironment::shared().clipboardText();
}

// MARK: Notifications

void PluginAPI::showNotification(const QVariant& first, const QVariant& second)
{
    if (first.typeId() != QMetaType::QString) return;
    const QString firstText = first.toString();
    if (second.typeId() == QMetaType::QString) {
        presentNotification(firstText, second.toString(), std::nullopt);
        return;
    }
    if (second.typeId() == QMetaType::QVariantMap) {
        const QVariantMap options = second.toMap();
        const std::optional<QString> title = trimmedNonEmptyString(options.value(QStringLiteral("title")));
        const QString message = trimmedNonEmptyString(options.value(QStringLiteral("message"))).value_or(firstText);
        presentNotification(title, message, options);
        return;
    }
    presentNotification(std::nullopt, firstText, std::nullopt);
}

void PluginAPI::presentNotification(const std::optional<QString>& title, const QString& message,
                                    const std::optional<QVariantMap>& options)
{
    if (!hasPermission(PluginPermission::notifications)) return;
    QVariant positionValue;
    QVariant severityValue;
    if (options) {
        if (options->contains(QStringLiteral("position")))
            positionValue = options->value(QStringLiteral("position"));
        else if (options->contains(QStringLiteral("x")) || options->contains(QStringLiteral("y")))
            positionValue = *options;
        for (const char* key : {"severity", "type", "style"}) {
            if (options->contains(QLatin1String(key))) {
                severityValue = options->value(QLatin1String(key));
                break;
            }
        }
    }
    const auto severity = NotificationManager::resolveFeedbackSeverity(title, message, severityValue);
    PluginRuntimeEnvironment::shared().showToast(pluginApiToastKind(severity), title, message, 2.0,
                                                 presentationPosition(positionValue, false));
}

// MARK: Callbacks

void PluginAPI::invokeCallback(PluginCallbackID callback, const QVariantList& arguments, PluginCallbackID unused) const
{
    auto callbacks = m_callbacks.lock();
    if (!callbacks) return;
    if (callback) callbacks->deliver(callback, arguments);
    if (unused) callbacks->release(unused);
}

// MARK: Registries

void PluginAPI::beginAsyncOperation(const QString& pluginIdentifier)
{
    auto& registries = PluginAPIRegistries::shared();
    std::lock_guard lock(registries.asyncMutex);
    registries.asyncOperationCounts[pluginIdentifier] += 1;
}

void PluginAPI::endAsyncOperation(const QString& pluginIdentifier)
{
    {
        auto& registries = PluginAPIRegistries::shared();
        std::lock_guard lock(registries.asyncMutex);
        auto it = registries.asyncOperationCounts.find(pluginIdentifier);
        if (it != registries.asyncOperationCounts.end()) {
            if (*it <= 1)
                registries.asyncOperationCounts.erase(it);
            else
                *it -= 1;
        }
    }
    PluginRuntimeEnvironment::shared().scheduleIdleHostRelease(pluginIdentifier, 0.5);
}

bool PluginAPI::hasPendingAsyncOperations(const QString& pluginIdentifier)
{
    return pendingAsyncOperationCount(pluginIdentifier).value_or(0) > 0;
}

std::optional<qint64> PluginAPI::pendingAsyncOperationCount(const QString& pluginIdentifier)
{
    auto& registries = PluginAPIRegistries::shared();
    std::lock_guard lock(registries.asyncMutex);
    auto it = registries.asyncOperationCounts.constFind(pluginIdentifier);
    if (it == registries.asyncOperationCounts.cend()) return std::nullopt;
    return *it;
}

std::optional<qint64> PluginAPI::removeAsyncOperationCount(const QString& pluginIdentifier)
{
    auto& registries = PluginAPIRegistries::shared();
    std::lock_guard lock(registries.asyncMutex);
    auto it = registries.asyncOperationCounts.find(pluginIdentifier);
    if (it == registries.asyncOperationCounts.end()) return std::nullopt;
    const qint64 count = *it;
    registries.asyncOperationCounts.erase(it);
    return count;
}

void PluginAPI::registerFetchStreamSession(const std::shared_ptr<PluginFetchStreamSession>& session)
{
    auto& registries = PluginAPIRegistries::shared();
    std::lock_guard lock(registries.streamMutex);
    registries.fetchStreams.insert(session->streamIdentifier(), session);
}

std::shared_ptr<PluginFetchStreamSession> PluginAPI::removeFetchStreamSession(const QString& streamIdentifier)
{
    auto& registries = PluginAPIRegistries::shared();
    std::lock_guard lock(registries.streamMutex);
    return registries.fetchStreams.take(streamIdentifier);
}

std::shared_ptr<PluginFetchStreamSession> PluginAPI::fetchStreamSession(const QString& streamIdentifier)
{
    auto& registries = PluginAPIRegistries::shared();
    std::lock_guard lock(registries.streamMutex);
    return registries.fetchStreams.value(streamIdentifier);
}

void PluginAPI::scheduleIdleCheckAfterStream(const QString& pluginIdentifier)
{
    PluginRuntimeEnvironment::shared().scheduleIdleHostRelease(pluginIdentifier, 0.5);
}

bool PluginAPI::hasActiveFetchStream(const QString& pluginIdentifier)
{
    return activeFetchStreamCount(pluginIdentifier) > 0;
}

qint64 PluginAPI::activeFetchStreamCount(const QString& pluginIdentifier)
{
    auto& registries = PluginAPIRegistries::shared();
    std::lock_guard lock(registries.streamMutex);
    qint64 count = 0;
    for (const auto& session : std::as_const(registries.fetchStreams))
        if (session->pluginIdentifier() == pluginIdentifier) ++count;
    return count;
}

QList<std::shared_ptr<PluginFetchStreamSession>> PluginAPI::removeFetchStreamSessions(const QString& pluginIdentifier)
{
    QList<std::shared_ptr<PluginFetchStreamSession>> removed;
    auto& registries = PluginAPIRegistries::shared();
    std::lock_guard lock(registries.streamMutex);
    for (auto it = registries.fetchStreams.begin(); it != registries.fetchStreams.end();) {
        if ((*it)->pluginIdentifier() == pluginIdentifier) {
            removed.append(*it);
            it = registries.fetchStreams.erase(it);
        } else {
            ++it;
        }
    }
    return removed;
}

void PluginAPI::registerNativeInteractiveSession(const QString& kind, const QString& sessionIdentifier,
                                                 const QString& pluginIdentifier)
{
    auto& registries = PluginAPIRegistries::shared();
    std::lock_guard lock(registries.sessionMutex);
    registries.nativeInteractiveSessions[pluginIdentifier].insert(kind + QLatin1Char(':') + sessionIdentifier);
}

void PluginAPI::unregisterNativeInteractiveSession(const QString& kind, const QString& sessionIdentifier,
                                                   const QString& pluginIdentifier)
{
    auto& registries = PluginAPIRegistries::shared();
    std::lock_guard lock(registries.sessionMutex);
    auto it = registries.nativeInteractiveSessions.find(pluginIdentifier);
    if (it == registries.nativeInteractiveSessions.end()) return;
    it->remove(kind + QLatin1Char(':') + sessionIdentifier);
    if (it->isEmpty()) registries.nativeInteractiveSessions.erase(it);
}

bool PluginAPI::hasNativeInteractiveSessions(const QString& pluginIdentifier)
{
    return nativeInteractiveSessionCount(pluginIdentifier).value_or(0) > 0;
}

std::optional<qint64> PluginAPI::nativeInteractiveSessionCount(const QString& pluginIdentifier)
{
    auto& registries = PluginAPIRegistries::shared();
    std::lock_guard lock(registries.sessionMutex);
    auto it = registries.nativeInteractiveSessions.constFind(pluginIdentifier);
    if (it == registries.nativeInteractiveSessions.cend()) return std::nullopt;
    return it->size();
}

void PluginAPI::addTransientAccessibleFilePath(const QString& standardizedPath)
{
    QMutexLocker locker(&m_transientAccessibleFilePathsLock);
    m_transientAccessibleFilePaths.insert(standardizedPath);
}

bool PluginAPI::isTransientAccessibleFilePath(const QString& standardizedPath) const
{
    QMutexLocker locker(&m_transientAccessibleFilePathsLock);
    return m_transientAccessibleFilePaths.contains(standardizedPath);
}
