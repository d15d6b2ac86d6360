#include "diagnostics/LogManager.h"

#include "diagnostics/InMemoryLogStore.h"
#include "foundation/Scheduler.h"
#include "foundation/SystemLog.h"
#include "foundation/Text.h"
#include "foundation/Uuid.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "foundation/Queues.h"

LogManager& LogManager::shared()
{
    static LogManager* instance = new LogManager();
    return *instance;
}

LogManager::LogManager()
    : m_logger([](const QString& line) { systemLog(line); }), m_ownBundleIdentifier(QStringLiteral("cn.corvane.quivyx"))
{}

void LogManager::setLogger(Logger logger)
{
    std::lock_guard guard(m_mutex);
    m_logger = std::move(logger);
}

void LogManager::setFrontmostApplicationProvider(FrontmostApplicationProvider provider)
{
    std::lock_guard guard(m_mutex);
    m_frontmostProvider = std::move(provider);
}

void LogManager::setOwnBundleIdentifier(const std::optional<QString>& identifier)
{
    std::lock_guard guard(m_mutex);
    m_ownBundleIdentifier = identifier;
}

std::optional<FrontmostApplicationInfo> LogManager::workspaceFrontmostApplication()
{
    Workspace* workspace = Platform::current().workspace;
    if (!workspace) return std::nullopt;
    std::lock_guard guard(m_frontmostCacheMutex);
    if (workspace != m_cachedWorkspace) {
        m_cachedWorkspace = workspace;
        m_frontmostObserverInstalled = false;
        m_frontmostCacheValid.store(false);
        m_cachedFrontmost.reset();
    }
    // The workspace is asked on the main thread only, and again only after an application was
    // activated, deactivated or quit; other threads take the last answer.
    if (MainQueue::isCurrent()) {
        if (!m_frontmostObserverInstalled) {
            workspace->addObserver([this](const QString& name, const RunningApplication&) {
                if (name == Workspace::didActivateApplicationNotification ||
                    name == Workspace::didDeactivateApplicationNotification ||
                    name == Workspace::didTerminateApplicationNotification)
                    m_frontmostCacheValid.store(false);
            });
            m_frontmostObserverInstalled = true;
        }
        if (!m_frontmostCacheValid.exchange(true)) {
            m_cachedFrontmost.reset();
            if (auto application = workspace->frontmostApplication())
                m_cachedFrontmost = FrontmostApplicationInfo{application->localizedName, application->bundleIdentifier};
        }
    }
    return m_cachedFrontmost;
}

void LogManager::logDiagnostic(const QString& message, QAnyStringView category,
                               const std::optional<QString>& operationID, bool fromApp)
{
    if (!DiagnosticRecording::shared().isActive()) return;
    shared().record(diagnosticCategoryCode(category), message, operationID, fromApp);
}

void LogManager::record(QString code, QString message, const std::optional<QString>& operationID, bool fromApp)
{
    // The session may have stopped since the activity test: then the message is dropped.
    std::optional<QString> sessionID = DiagnosticRecording::shared().activeSessionID();
    if (!sessionID) return;

    Logger logger;
    FrontmostApplicationProvider provider;
    std::optional<QString> ownBundle;
    {
        std::lock_guard guard(m_mutex);
        logger = m_logger;
        provider = m_frontmostProvider;
        ownBundle = m_ownBundleIdentifier;
    }

    LogEntry entry;
    entry.id = Uuid::make();
    entry.timestamp = Scheduler::shared().now();
    entry.level = LogLevel::info;
    entry.category = std::move(code);
    entry.message = std::move(message);
    if (fromApp) {
        entry.sourceApp = ownApplicationName;
        if (ownBundle && !ownBundle->isEmpty()) entry.sourceAppBundleID = ownBundle;
    } else {
        std::optional<FrontmostApplicationInfo> front;
        if (provider) {
            front = provider();
        } else {
            front = workspaceFrontmostApplication();
        }
        if (front) {
            if (front->localizedName && !front->localizedName->isEmpty()) entry.sourceApp = front->localizedName;
            if (front->bundleIdentifier && !front->bundleIdentifier->isEmpty())
                entry.sourceAppBundleID = front->bundleIdentifier;
        }
    }
    entry.operationID = operationID;
    entry.diagnosticSessionID = sessionID;
    entry.isUserVisible = true;
    entry.function = QStringLiteral("redacted");
    entry.file = QStringLiteral("redacted");
    entry.line = 0;

    InMemoryLogStore::shared().addLog(entry);
    if (logger) logger(systemLogLine(entry));
}

QString LogManager::systemLogLine(const LogEntry& entry)
{
    QString line;
    line += QLatin1Char('[');
    line += entry.timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    line += QStringLiteral("] [");
    line += (entry.sourceApp && !entry.sourceApp->isEmpty()) ? *entry.sourceApp : QStringLiteral("System");
    line += QStringLiteral("] [");
    line += entry.category;
    if (entry.operationID) {
        line += QStringLiteral(" [");
        line += Text::suffixGraphemes(*entry.operationID, 4);
        line += QLatin1Char(']');
    }
    line += QStringLiteral("] ");
    line += entry.message;
    return line;
}

QString diagnosticCategoryCode(QAnyStringView category)
{
    struct Row {
        const char* category;
        const char* code;
    };
    static constexpr Row table[] = {
        {"DiagnosticSession", "D01"},    {"ConfigurationSnapshot", "D01"},  {"EventMonitor", "D02"},
        {"ShortcutTrace", "D03"},        {"GlobalShortcutManager", "D03"},  {"CarbonHotkeyManager", "D03"},
        {"ToolbarCoordinator", "D04"},   {"NativeToolbarPresenter", "D04"}, {"ToolbarObserver", "D04"},
        {"StandardToolbarRoute", "D04"}, {"SelectionDiagnostic", "D04"},    {"CoreBridge", "D05"},
        {"ClipboardHistorySync", "D06"}, {"ClipboardHistory", "D06"},
    };
    for (const Row& row : table) {
        if (QAnyStringView::compare(category, QLatin1StringView(row.category), Qt::CaseSensitive) == 0)
            return QString::fromLatin1(row.code);
    }
    QString text = category.toString();
    if (text.startsWith(QLatin1Char('D'))) return text;
    return QStringLiteral("D00");
}

QStringList registeredHotkeyIDList(const QList<QPair<QString, quint32>>& registeredHotkeys)
{
    QStringList list;
    list.reserve(registeredHotkeys.size());
    for (const auto& [identifier, id] : registeredHotkeys) list << identifier + QLatin1Char(':') + QString::number(id);
    return list;
}
