#pragma once

#include <QAnyStringView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/LogEntry.h"

// Category name → short code: "D01" to "D06" for the known components, a category beginning
// with a capital D unchanged, "D00" for anything else.
QString diagnosticCategoryCode(QAnyStringView category);

class Workspace;

// The frontmost application as a diagnostic record names it; either part may be missing.
struct FrontmostApplicationInfo {
    std::optional<QString> localizedName;
    std::optional<QString> bundleIdentifier;
};

// The one entry point of diagnostic events. Outside a recording session a call costs one atomic
// load and builds nothing; inside one it makes a LogEntry for the in-memory store and writes one
// line to the system log. No record may carry selected text or a secret: the system log line is
// not redacted.
class LogManager {
public:
    using Logger = std::function<void(const QString& line)>;
    using FrontmostApplicationProvider = std::function<std::optional<FrontmostApplicationInfo>()>;

    static inline const QString ownApplicationName = QStringLiteral("Quivyx");

    static LogManager& shared();

    // The message is a deferred computation, run at most once and only while a session is active.
    template <typename F, std::enable_if_t<std::is_invocable_r_v<QString, F&>, int> = 0>
    static void logDiagnostic(F&& message, QAnyStringView category, const std::optional<QString>& operationID,
                              bool fromApp)
    {
        if (!DiagnosticRecording::shared().isActive()) return;
        QString code = diagnosticCategoryCode(category);
        QString text = std::invoke(message);
        shared().record(std::move(code), std::move(text), operationID, fromApp);
    }
    // The same with a ready message.
    static void logDiagnostic(const QString& message, QAnyStringView category,
                              const std::optional<QString>& operationID, bool fromApp);

    // The system-log line of a record: [HH:mm:ss.SSS] [source] [code( [last four of the operation])] message.
    static QString systemLogLine(const LogEntry& entry);

    // Where the lines go; the system log unless replaced.
    void setLogger(Logger logger);
    // Who is in front; by default the installed platform workspace answers. With neither, no
    // application is in front and such records carry no source.
    void setFrontmostApplicationProvider(FrontmostApplicationProvider provider);
    // The program's own bundle identifier, "cn.corvane.quivyx" unless replaced.
    void setOwnBundleIdentifier(const std::optional<QString>& identifier);

private:
    LogManager();
    void record(QString code, QString message, const std::optional<QString>& operationID, bool fromApp);
    std::optional<FrontmostApplicationInfo> workspaceFrontmostApplication();

    mutable std::mutex m_mutex;
    Logger m_logger;
    FrontmostApplicationProvider m_frontmostProvider;
    std::optional<QString> m_ownBundleIdentifier;

    // The installed workspace's frontmost application, kept until the workspace announces a change.
    std::mutex m_frontmostCacheMutex;
    Workspace* m_cachedWorkspace = nullptr;
    bool m_frontmostObserverInstalled = false;
    std::atomic<bool> m_frontmostCacheValid{false};
    std::optional<FrontmostApplicationInfo> m_cachedFrontmost;
};

// Each registered hot key as identifier + ":" + its 32-bit id in decimal, in the table's order.
QStringList registeredHotkeyIDList(const QList<QPair<QString, quint32>>& registeredHotkeys);
