#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <future>
#include <memory>
#include <mutex>

#include "foundation/Queues.h"
#include "plugins/format/DeterministicZipWriter.h"
#include "plugins/format/ZipReader.h"
#include "plugins/runtime/PluginScriptHost.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"

inline QCoreApplication& runtimeTestApp()
{
    if (auto* app = QCoreApplication::instance()) return *app;
    static int argc = 1;
    static char name[] = "plugins_runtime_tests";
    static char* argv[] = {name, nullptr};
    return *new QCoreApplication(argc, argv);
}

// Records what scripts ask of the system instead of touching the desktop.
class RecordingRuntimeEnvironment : public PluginRuntimeEnvironment {
public:
    struct Toast {
        ToastKind kind;
        std::optional<QString> title;
        QString message;
        double duration;
        NotificationPosition position;
    };

    RecordingRuntimeEnvironment() { install(this); }
    ~RecordingRuntimeEnvironment() override { install(nullptr); }

    std::optional<QString> pluginConfigurationValue(const QString& key, const QString& pluginIdentifier,
                                                    bool isSecure) override
    {
        if (onConfigurationRead) onConfigurationRead();
        std::lock_guard lock(mutex);
        const auto& store = isSecure ? secrets : values;
        auto it = store.find(pluginIdentifier + QLatin1Char('/') + key);
        if (it == store.end()) return std::nullopt;
        return *it;
    }
    void setPluginConfigurationValue(const QString& value, const QString& key, const QString& pluginIdentifier,
                                     bool isSecure) override
    {
        std::lock_guard lock(mutex);
        (isSecure ? secrets : values).insert(pluginIdentifier + QLatin1Char('/') + key, value);
    }
    void writeClipboardText(const QString& text) override
    {
        std::lock_guard lock(mutex);
        events << QStringLiteral("clipboard:") + text;
        clipboard = text;
    }
    void pasteText(const QString& text, std::function<void()> done) override
    {
        {
            std::lock_guard lock(mutex);
            events << QStringLiteral("paste:") + text;
            clipboard = text;
        }
        if (done) done();
    }
    QString clipboardText() override
    {
        if (onClipboardRead) onClipboardRead();
        std::lock_guard lock(mutex);
        return clipboard;
    }
    void showToast(ToastKind kind, const std::optional<QString>& title, const QString& message, double duration,
                   const NotificationPosition& position) override
    {
        std::lock_guard lock(mutex);
        events << QStringLiteral("toast:") + message;
        toasts.append({kind, title, message, duration, position});
    }
    QSizeF mainScreenSize() override { return {1440, 900}; }
    bool authorizeHost(const QString&, const QUrl& url, const QString& callName,
                       const std::optional<QVariantMap>&) override
    {
        {
            std::lock_guard lock(mutex);
            consentAsks << callName + QLatin1Char(' ') + url.toString();
        }
        // Unlocked: a real authorization waits for the main thread, which reads the records.
        return allowHost ? allowHost(url) : false;
    }
    void scheduleIdleHostRelease(const QString& pluginIdentifier, double delaySeconds) override
    {
        std::lock_guard lock(mutex);
        idleReleases << qMakePair(pluginIdentifier, delaySeconds);
    }

    // Panels and the desktop: recorded; an open panel answers with `openPanelAnswers` in turn
    // (none left: cancelled).
    std::optional<QStringList> runOpenPanel(const PluginOpenPanelRequest& request) override
    {
        std::lock_guard lock(mutex);
        openPanels.append(request);
        if (openPanelAnswers.isEmpty()) return std::nullopt;
        return openPanelAnswers.takeFirst();
    }
    void beginSavePanel(const PluginSavePanelRequest& request,
                        std::function<void(std::optional<QString>)> done) override
    {
        std::optional<QString> answer;
        {
            std::lock_guard lock(mutex);
            savePanels.append(request);
            answer = savePanelAnswer;
        }
        done(answer);
    }
    void openURL(const QUrl& url) override
    {
        std::lock_guard lock(mutex);
        events << QStringLiteral("open:") + url.toString();
    }
    void openURLWithApplication(const QUrl& url, const QString& application) override
    {
        std::lock_guard lock(mutex);
        events << QStringLiteral("open:") + url.toString() + QStringLiteral(" with ") + application;
    }
    std::optional<QString> applicationForIdentifier(const QString& bundleIdentifier) override
    {
        auto it = applications.constFind(bundleIdentifier);
        if (it == applications.constEnd()) return std::nullopt;
        return *it;
    }
    std::optional<QList<PluginPermission>> installedPluginPermissions(const QString& pluginIdentifier) override
    {
        std::lock_guard lock(mutex);
        auto it = installedPermissions.constFind(pluginIdentifier);
        if (it == installedPermissions.constEnd()) return std::nullopt;
        return *it;
    }
    bool isSecureConfigurationKey(const QString& pluginIdentifier, const QString& key) override
    {
        std::lock_guard lock(mutex);
        secureKeyAsks << pluginIdentifier + QLatin1Char('/') + key;
        return !insecureInstalledKeys.contains(key);
    }
    QMap<QString, QList<PluginPermission>> installedPermissions;
    // Keys the installed plug-in no longer declares secure; every other key it does.
    QStringList insecureInstalledKeys;
    QStringList secureKeyAsks;
    QList<PluginOpenPanelRequest> openPanels;
    QList<std::optional<QStringList>> openPanelAnswers;
    QList<PluginSavePanelRequest> savePanels;
    std::optional<QString> savePanelAnswer;
    QMap<QString, QString> applications;

    QStringList takeEvents()
    {
        std::lock_guard lock(mutex);
        return std::exchange(events, {});
    }

    // Let a test know that a script reached a point (called on the host's thread).
    std::function<void()> onClipboardRead;
    std::function<void()> onConfigurationRead;

    std::function<bool(const QUrl&)> allowHost;
    QStringList consentAsks;

    std::mutex mutex;
    QMap<QString, QString> values;
    QMap<QString, QString> secrets;
    QString clipboard;
    QStringList events;
    QList<Toast> toasts;
    QList<QPair<QString, double>> idleReleases;
};

// A plug-in whose package is a real archive from our ZIP writer, read back with our reader.
struct RuntimeTestPackage {
    QTemporaryDir dir;
    std::shared_ptr<ZipReader> reader;

    PluginRuntimePlugin plugin(const QString& identifier, const QByteArray& script,
                               QList<PluginPermission> permissions = {},
                               QList<PluginRuntimeConfigurationItem> configuration = {})
    {
        QuivyxSourceFileMap files{{QStringLiteral("manifest.json"), QByteArrayLiteral("{}")},
                                  {QStringLiteral("main.js"), script}};
        const QString path = dir.filePath(identifier + QStringLiteral(".zip"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(DeterministicZipWriter::makeArchive(files, 16, 1024));
        file.close();
        reader = std::make_shared<ZipReader>(QUrl::fromLocalFile(path));
        PluginRuntimePlugin plugin;
        plugin.identifier = identifier;
        plugin.permissions = std::move(permissions);
        plugin.configuration = std::move(configuration);
        plugin.entryScriptPath = QStringLiteral("main.js");
        plugin.readPackageEntry = [reader = reader](const QString& entryPath) -> std::optional<QByteArray> {
            auto it = reader->entries().constFind(entryPath);
            if (it == reader->entries().cend()) return std::nullopt;
            return reader->extractData(*it, 1 << 20);
        };
        return plugin;
    }
};

// Runs work on the host's thread and waits for it (tests only: the application never waits for a
// host).
inline void runOnHost(PluginScriptHost& host, std::function<void()> work)
{
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    host.executeAsync([work = std::move(work), done] {
        work();
        done->set_value();
    });
    future.wait();
}

// One performAction, waited for; then the callbacks it queued.
inline void performAndWait(PluginScriptHost& host, const ActionContext& context = {},
                           const std::optional<QString>& title = std::nullopt)
{
    runOnHost(host, [&host, context, title] { host.invokePerformAction({}, context, title); });
    runOnHost(host, [] {});
}

// Runs this thread's event loop until the condition holds (or a generous guard passes).
inline bool spinUntil(const std::function<bool()>& condition, int guardMilliseconds = 30000)
{
    QDeadlineTimer guard(guardMilliseconds);
    while (!condition() && !guard.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}
