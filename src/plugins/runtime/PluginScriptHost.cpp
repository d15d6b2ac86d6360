#include "plugins/runtime/PluginScriptHost.h"
#include "plugins/runtime/PluginUIDispatcher.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <QUuid>

#include <chrono>
#include <coroutine>
#include <csignal>
#include <dlfcn.h>
#include <unistd.h>
#include <mutex>

#include "foundation/Async.h"
#include "foundation/Scheduler.h"
#include "plugins/engine/JavaScriptCoreLibrary.h"
#include "plugins/runtime/PluginHostCore.h"
#include "plugins/runtime/PluginScriptValues.h"

namespace JS = PluginScriptValues;

namespace {

// How often a running script is looked at: often enough to stop it promptly, rarely enough to
// cost nothing measurable.
constexpr double kPluginHostCheckInterval = 0.1;

std::atomic<double> g_pluginHostMaximumRunTime{30.0};
std::atomic<qint64> g_pluginHostMaximumHeapBytes{qint64(512) << 20};
thread_local PluginHostCore* t_currentPluginHostCore = nullptr;

using PluginHostShouldTerminate = bool (*)(JSContextRef, void*);
using PluginHostSetTimeLimit = void (*)(JSContextGroupRef, double, PluginHostShouldTerminate, void*);
using PluginHostClearTimeLimit = void (*)(JSContextGroupRef);

// Exported by the engine but absent from its headers; without them scripts run unlimited.
PluginHostSetTimeLimit pluginHostSetTimeLimit()
{
    static const auto fn =
        reinterpret_cast<PluginHostSetTimeLimit>(dlsym(RTLD_DEFAULT, "JSContextGroupSetExecutionTimeLimit"));
    return fn;
}

PluginHostClearTimeLimit pluginHostClearTimeLimit()
{
    static const auto fn =
        reinterpret_cast<PluginHostClearTimeLimit>(dlsym(RTLD_DEFAULT, "JSContextGroupClearExecutionTimeLimit"));
    return fn;
}

// The engine's collector reaches the main run loop of its own library (through its memory
// pressure handler) on its first full collection: with none made on the main thread, that first
// full collection crashed the process on a host thread. Absent from the public headers.
void pluginHostInitializeEngineMainThread()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The engine's library is loaded on first use: before its unlisted functions are looked up.
        JavaScriptCoreLibrary::load();
        using Initialize = void (*)();
        if (auto initialize = reinterpret_cast<Initialize>(dlsym(RTLD_DEFAULT, "_ZN3WTF20initializeMainThreadEv")))
            initialize();
    });
}

// On the main thread, before the host's thread can first collect.
void pluginHostPrepareEngine()
{
    if (MainQueue::isCurrent())
        pluginHostInitializeEngineMainThread();
    else
        MainQueue::async(pluginHostInitializeEngineMainThread);
}

double pluginHostNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool pluginHostShouldTerminate(JSContextRef, void* context)
{
    return static_cast<PluginHostCore*>(context)->shouldTerminate();
}

// The engine's heap statistics (size, objects...): exported but absent from its headers.
using PluginHostMemoryStatistics = JSObjectRef (*)(JSContextRef);
PluginHostMemoryStatistics pluginHostMemoryStatistics()
{
    static const auto fn =
        reinterpret_cast<PluginHostMemoryStatistics>(dlsym(RTLD_DEFAULT, "JSGetMemoryUsageStatistics"));
    return fn;
}

qint64 pluginHostResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// The engine runs the promise jobs a call leaves when it lets go of its lock, each job as an
// entry of its own for which the watchdog's clock starts again: a chain of short jobs never
// reached the watchdog. The outermost call therefore holds the lock and an entry of its own
// (internals of the engine, looked up by name) and runs the jobs inside them, so the run limit
// and shutdown bound the jobs too. Without these names the engine runs them as before.
struct PluginHostEngineEntry {
    using LockHolderCreate = void (*)(void* holder, void* vm);
    using Step = void (*)(void* object);
    LockHolderCreate lock = nullptr;
    Step unlock = nullptr;
    Step setUp = nullptr;
    Step tearDown = nullptr;
    Step drainJobs = nullptr;

    bool available() const { return lock && unlock && setUp && tearDown && drainJobs; }
};

const PluginHostEngineEntry& pluginHostEngineEntry()
{
    static const PluginHostEngineEntry entry = [] {
        JavaScriptCoreLibrary::load();
        PluginHostEngineEntry found;
        found.lock = reinterpret_cast<PluginHostEngineEntry::LockHolderCreate>(
            dlsym(RTLD_DEFAULT, "_ZN3JSC12JSLockHolderC1EPNS_2VME"));
        found.unlock = reinterpret_cast<PluginHostEngineEntry::Step>(dlsym(RTLD_DEFAULT, "_ZN3JSC12JSLockHolderD1Ev"));
        found.setUp =
            reinterpret_cast<PluginHostEngineEntry::Step>(dlsym(RTLD_DEFAULT, "_ZN3JSC12VMEntryScope9setUpSlowEv"));
        found.tearDown =
            reinterpret_cast<PluginHostEngineEntry::Step>(dlsym(RTLD_DEFAULT, "_ZN3JSC12VMEntryScope12tearDownSlowEv"));
        found.drainJobs =
            reinterpret_cast<PluginHostEngineEntry::Step>(dlsym(RTLD_DEFAULT, "_ZN3JSC2VM15drainMicrotasksEv"));
        return found;
    }();
    return entry;
}

// A context group is the engine's VM and a global context its global object. The lock holder
// is one counted pointer; the entry scope a reference to the VM and the global object (spare
// room left zeroed).
struct PluginHostEngineLock {
    alignas(16) void* storage[2] = {};
};
struct PluginHostEngineScope {
    void* vm;
    void* globalObject;
    void* spare[6] = {};
};

// Deletes host threads away from the threads being deleted and from the main thread.
SerialQueue& pluginHostReaper()
{
    // Made with the first host and never destroyed: a host thread may retire its queue while the
    // process exits, and a reaper first made then, or already destroyed, lost that queue.
    static SerialQueue* reaper = new SerialQueue(QStringLiteral("com.quivyx.pluginhost.reaper"));
    return *reaper;
}

const QSet<PluginPermission>& pluginHostRecordedCommandPermissions()
{
    static const QSet<PluginPermission> set{PluginPermission::clipboardWrite, PluginPermission::notifications,
                                            PluginPermission::paste};
    return set;
}

const QSet<QString>& pluginHostRecordedCommandAPINames()
{
    static const QSet<QString> set{QStringLiteral("pasteText"), QStringLiteral("writeToClipboard"),
                                   QStringLiteral("showNotification")};
    return set;
}

// The locale is read once: asking the system for it on every call cost more than the script.
QString pluginHostLanguageCodeUncached()
{
    const QLocale locale;
    // A C or POSIX locale has no language of its own.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) return QStringLiteral("en");
    const QString code = QLocale::languageToCode(locale.language());
    return code.isEmpty() ? QStringLiteral("en") : code;
}

QString pluginHostPreferredLocaleUncached()
{
    const QStringList languages = QLocale::system().uiLanguages();
    if (!languages.isEmpty() && languages.first() != QLatin1String("C")) return languages.first();
    return QLocale().name();
}

const QString& pluginHostLanguageCode()
{
    static const QString code = pluginHostLanguageCodeUncached();
    return code;
}

const QString& pluginHostPreferredLocale()
{
    static const QString name = pluginHostPreferredLocaleUncached();
    return name;
}

}  // namespace

const char* const kPluginRecordedCommandsPrelude = R"JS((function () {
  var global = (function () { return this; })();
  var commands = [];
  function asText(value) { return value === null || value === undefined ? "" : String(value); }
  function plainCopy(value) {
    var copy = {};
    if (value === null || typeof value !== "object") return copy;
    Object.keys(value).forEach(function (key) {
      var entry = value[key];
      var kind = typeof entry;
      if (entry === null || entry === undefined || kind === "string" || kind === "number" || kind === "boolean")
        copy[key] = entry;
    });
    return copy;
  }
  var shim = {
    isSandboxed: true,
    screenSize: { width: 0, height: 0 },
    pasteText: function (text) { commands.push({ name: "pasteText", text: asText(text) }); },
    writeToClipboard: function (text) { commands.push({ name: "writeToClipboard", text: asText(text) }); },
    showNotification: function (first, second) {
      if (typeof first === "string" && typeof second === "string")
        commands.push({ name: "showNotification", title: first, message: second });
      else
        commands.push({ name: "showNotification", message: asText(first), options: plainCopy(second) });
    }
  };
  Object.defineProperty(global, "__quivyxRecordedCommands",
                        { value: commands, configurable: true, writable: false, enumerable: false });
  global.quivyx = shim;
  global.Quivyx = shim;
})();)JS";

// MARK: Core

PluginHostCore::PluginHostCore(PluginRuntimePlugin description)
    : plugin(std::make_shared<const PluginRuntimePlugin>(std::move(description))),
      queueID(QStringLiteral("com.quivyx.pluginhost.") + plugin->identifier),
      queue(std::make_unique<SerialQueue>(queueID))
{}

PluginHostCore::~PluginHostCore()
{
    // Never deleted on its own thread (it would wait for itself) nor on the main thread.
    SerialQueue* retired = queue.release();
    pluginHostReaper().async([retired] { delete retired; });
}

PluginHostCore* PluginHostCore::current()
{
    return t_currentPluginHostCore;
}

void PluginHostCore::createContext()
{
    // The engine's timers need the GLib loop that Qt's dispatcher runs.
    Q_ASSERT(QAbstractEventDispatcher::instance() &&
             QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"));
    t_currentPluginHostCore = this;
    group = JSContextGroupCreate();
    context = JSGlobalContextCreateInGroup(group, nullptr);
    armWatchdog();
    JS::setProperty(context, JS::globalObject(context), "console", PluginAPIExports::makeConsoleObject(context));
}

JSValueRef PluginHostCore::evaluate(const QString& script)
{
    JS::String source(script);
    return run([this, &source](JSValueRef* exception) {
        return JSEvaluateScript(context, source, nullptr, nullptr, 1, exception);
    });
}

JSValueRef PluginHostCore::call(JSObjectRef function, size_t argumentCount, const JSValueRef arguments[])
{
    return run([this, function, argumentCount, arguments](JSValueRef* exception) {
        return JSObjectCallAsFunction(context, function, nullptr, argumentCount, arguments, exception);
    });
}

JSValueRef PluginHostCore::run(const std::function<JSValueRef(JSValueRef*)>& work)
{
    if (!context || cancelled.load()) return nullptr;
    JSValueRef exception = nullptr;
    const PluginHostEngineEntry& engine = pluginHostEngineEntry();
    if (runDepth > 0 || !engine.available()) {
        if (runDepth++ == 0) runStartedAt.store(pluginHostNow());
        JSValueRef value = work(&exception);
        --runDepth;
        return exception ? nullptr : value;
    }
    ++runDepth;
    runStartedAt.store(pluginHostNow());
    stoppedInJobs = false;
    JSValueRef value = nullptr;
    {
        void* vm = const_cast<OpaqueJSContextGroup*>(group);
        PluginHostEngineLock lock;
        engine.lock(lock.storage, vm);
        PluginHostEngineScope scope{vm, context};
        engine.setUp(&scope);
        value = work(&exception);
        drainingJobs = true;
        engine.drainJobs(vm);
        drainingJobs = false;
        engine.tearDown(&scope);
        engine.unlock(lock.storage);
    }
    // A stop among the promise jobs fails the engine's next call once: that failure is spent
    // here rather than on the script's next call.
    if (stoppedInJobs) {
        JS::String nothing("0");
        JSEvaluateScript(context, nothing, nullptr, nullptr, 1, nullptr);
    }
    --runDepth;
    return exception ? nullptr : value;
}

void PluginHostCore::armWatchdog()
{
    if (auto setLimit = pluginHostSetTimeLimit())
        setLimit(group, kPluginHostCheckInterval, pluginHostShouldTerminate, this);
}

bool PluginHostCore::shouldTerminate()
{
    if (cancelled.load() || pluginHostNow() - runStartedAt.load() > g_pluginHostMaximumRunTime.load() ||
        heapIsOverLimit()) {
        if (drainingJobs) stoppedInJobs = true;
        return true;
    }
    // Returning false does not re-arm the limit in this engine version.
    armWatchdog();
    return false;
}

bool PluginHostCore::heapIsOverLimit()
{
    const qint64 limit = g_pluginHostMaximumHeapBytes.load();
    const double now = pluginHostNow();
    if (limit <= 0 || now < nextHeapCheckAt) return false;
    nextHeapCheckAt = now + kPluginHostCheckInterval;
    // While the whole process holds less memory than the limit, no heap in it holds more: the
    // walk of the heap that measures it is skipped.
    if (pluginHostResidentBytes() < limit) return false;
    const auto statistics = pluginHostMemoryStatistics();
    if (!statistics) return false;
    JSObjectRef object = statistics(context);
    const double cost = pluginHostNow() - now;
    // The measure visits every object: it is repeated no more often than keeps it a small share
    // of the script's time.
    nextHeapCheckAt = std::max(nextHeapCheckAt, now + 5 * cost);
    JSValueRef size = object ? JS::property(context, object, "heapSize") : nullptr;
    return size && JSValueGetType(context, size) == kJSTypeNumber &&
           JSValueToNumber(context, size, nullptr) > double(limit);
}

std::shared_ptr<PluginAPI> PluginHostCore::makeAPI(const std::optional<ActionContext>& actionContext)
{
    PluginAPI::Setup setup;
    setup.plugin = plugin;
    setup.actionContext = actionContext;
    setup.callbacks = std::static_pointer_cast<PluginScriptCallbacks>(shared_from_this());
    setup.processGroups = std::shared_ptr<ScriptingEngine::ProcessGroupTracker>(
        shared_from_this(), static_cast<ProcessGroupTracker*>(this));
    return std::make_shared<PluginAPI>(std::move(setup));
}

void PluginHostCore::loadEntryScript()
{
    if (tornDown.load() || !context) return;
    if (!plugin->entryScriptPath) return;
    JSObjectRef configuration = PluginAPIExports::makeConfigurationObject(context, makeAPI(std::nullopt));
    JSObjectRef global = JS::globalObject(context);
    JS::setProperty(context, global, "quivyx", configuration);
    JS::setProperty(context, global, "Quivyx", configuration);
    if (!plugin->readPackageEntry) return;
    const std::optional<QByteArray> bytes = plugin->readPackageEntry(*plugin->entryScriptPath);
    if (!bytes) return;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return;  // not UTF-8: nothing is evaluated
    {
        QMutexLocker locker(&mutex);
        scriptContentsForRuntimePlanning = text;
        plannedFullRuntime.reset();
    }
    evaluate(text);
}

JSObjectRef PluginHostCore::contextObject(const ActionContext& actionContext, const std::optional<QString>& actionTitle)
{
    QVariantMap object;
    object.insert(QStringLiteral("actionTitle"), actionTitle.value_or(QString()));
    object.insert(QStringLiteral("selectedText"), actionContext.selectedText);
    object.insert(QStringLiteral("sourceAppBundleID"), actionContext.sourceAppBundleID.value_or(QString()));
    QVariantList files;
    for (const SelectedFileContext& file : actionContext.selectedFileContexts())
        files.append(QVariantMap{{QStringLiteral("path"), file.path},
                                 {QStringLiteral("fileURL"), file.fileURL},
                                 {QStringLiteral("fileName"), file.fileName},
                                 {QStringLiteral("fileExtension"), file.fileExtension}});
    object.insert(QStringLiteral("selectedFiles"), files);
    QVariantList remoteFiles;
    for (const SelectedRemoteFileContext& file : actionContext.selectedRemoteFileContexts())
        remoteFiles.append(QVariantMap{{QStringLiteral("url"), file.url},
                                       {QStringLiteral("fileURL"), file.url},
                                       {QStringLiteral("fileName"), file.fileName},
                                       {QStringLiteral("fileExtension"), file.fileExtension}});
    object.insert(QStringLiteral("selectedRemoteFiles"), remoteFiles);
    QVariantList downloads;
    for (const RemoteResourceDownloadResult& download : actionContext.materializedRemoteFiles)
        downloads.append(download.scriptDictionary());
    object.insert(QStringLiteral("materializedRemoteFiles"), downloads);
    object.insert(QStringLiteral("locale"), pluginHostPreferredLocale());
    object.insert(QStringLiteral("languageCode"), pluginHostLanguageCode());
    if (actionContext.interactionID)
        object.insert(QStringLiteral("interactionID"),
                      actionContext.interactionID->toString(QUuid::WithoutBraces).toUpper());
    if (actionContext.screenPosition)
        object.insert(QStringLiteral("screenPosition"),
                      QVariantMap{{QStringLiteral("x"), actionContext.screenPosition->x()},
                                  {QStringLiteral("y"), actionContext.screenPosition->y()}});
    return JSValueToObject(context, JS::fromVariant(context, object), nullptr);
}

void PluginHostCore::invokePerformAction(const ActionContext& actionContext, const std::optional<QString>& actionTitle)
{
    if (tornDown.load() || cancelled.load() || !context) return;
    activeInvocationCount.fetch_add(1);
    const bool full = needsFullRuntime();
    const std::shared_ptr<PluginAPI> api = makeAPI(actionContext);
    JSObjectRef global = JS::globalObject(context);
    if (full) {
        JSObjectRef object = PluginAPIExports::makeAPIObject(context, api);
        JS::setProperty(context, global, "quivyx", object);
        JS::setProperty(context, global, "Quivyx", object);
    } else {
        static const QString prelude = QString::fromUtf8(kPluginRecordedCommandsPrelude);
        evaluate(prelude);
    }
    JSValueRef performAction = JS::property(context, global, "performAction");
    const bool defined = performAction && !JSValueIsUndefined(context, performAction);
    if (defined) {
        JSValueRef argument = contextObject(actionContext, actionTitle);
        JSObjectRef function = JSValueToObject(context, performAction, nullptr);
        if (function) call(function, 1, &argument);
        if (!full) replayRecordedCommands(*api);
    }
    int count = activeInvocationCount.load();
    while (!activeInvocationCount.compare_exchange_weak(count, std::max(0, count - 1))) {}
}

std::pair<bool, bool> PluginHostCore::invokeIsAvailable(const ActionContext& actionContext,
                                                        const std::optional<QString>& actionTitle)
{
    if (tornDown.load() || cancelled.load() || !context) return {false, false};
    JSObjectRef global = JS::globalObject(context);
    JSValueRef isAvailable = JS::property(context, global, "isAvailable");
    if (!isAvailable || JSValueIsUndefined(context, isAvailable)) return {true, false};
    JSObjectRef function = JSValueToObject(context, isAvailable, nullptr);
    if (!function) return {false, false};
    JSValueRef argument = contextObject(actionContext, actionTitle);
    JSValueRef result = call(function, 1, &argument);
    if (!result) return {false, false};
    if (JSValueIsBoolean(context, result)) return {JSValueToBoolean(context, result), false};
    if (!JSValueIsObject(context, result)) return {false, false};
    JSObjectRef object = JSValueToObject(context, result, nullptr);
    auto isTrue = [this, object](const char* name) {
        JSValueRef value = JS::property(context, object, name);
        return value && JSValueIsBoolean(context, value) && JSValueToBoolean(context, value);
    };
    return {isTrue("isAvailable"), isTrue("isContextMatch")};
}

void PluginHostCore::replayRecordedCommands(PluginAPI& api)
{
    JSValueRef list = JS::property(context, JS::globalObject(context), "__quivyxRecordedCommands");
    const QVariant commands = JS::toVariant(context, list);
    if (commands.typeId() != QMetaType::QVariantList) return;
    for (const QVariant& element : commands.toList()) {
        if (element.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap command = element.toMap();
        const QVariant name = command.value(QStringLiteral("name"));
        if (name.typeId() != QMetaType::QString) continue;
        auto textOf = [&command](const char* key) {
            const QVariant value = command.value(QLatin1String(key));
            return value.typeId() == QMetaType::QString ? value.toString() : QString();
        };
        if (name.toString() == QLatin1String("pasteText")) {
            api.pasteText(textOf("text"));
        } else if (name.toString() == QLatin1String("writeToClipboard")) {
            api.writeToClipboard(textOf("text"));
        } else if (name.toString() == QLatin1String("showNotification")) {
            const QVariant title = command.value(QStringLiteral("title"));
            const QVariant options = command.value(QStringLiteral("options"));
            api.presentNotification(
                title.typeId() == QMetaType::QString ? std::optional<QString>(title.toString()) : std::nullopt,
                textOf("message"),
                options.typeId() == QMetaType::QVariantMap ? std::optional<QVariantMap>(options.toMap())
                                                           : std::nullopt);
        }
    }
}

bool PluginHostCore::needsFullRuntime() const
{
    for (PluginPermission permission : plugin->permissions)
        if (!pluginHostRecordedCommandPermissions().contains(permission)) return true;
    if (!plugin->configuration.isEmpty()) return true;
    std::optional<QString> text;
    {
        QMutexLocker locker(&mutex);
        if (plannedFullRuntime) return *plannedFullRuntime;
        text = scriptContentsForRuntimePlanning;
    }
    if (!text) return true;
    bool full = text->contains(QLatin1String("Quivyx[")) || text->contains(QLatin1String("quivyx["));
    if (!full) {
        const QSet<QString> names = PluginScriptHost::referencedAPINames(*text);
        full = std::any_of(names.cbegin(), names.cend(),
                           [](const QString& name) { return !pluginHostRecordedCommandAPINames().contains(name); });
    }
    QMutexLocker locker(&mutex);
    // Kept only while the text it was made from is still the current one.
    if (scriptContentsForRuntimePlanning && scriptContentsForRuntimePlanning->isSharedWith(*text))
        plannedFullRuntime = full;
    return full;
}

PluginCallbackID PluginHostCore::retainCallback(JSValueRef function)
{
    if (!context || !function || !JSValueIsObject(context, function)) return 0;
    if (!JSObjectIsFunction(context, JSValueToObject(context, function, nullptr))) return 0;
    JSValueProtect(context, function);
    const PluginCallbackID id = nextCallback++;
    callbacks.insert(id, function);
    return id;
}

void PluginHostCore::deliver(PluginCallbackID callback, QVariantList arguments)
{
    std::weak_ptr<PluginHostCore> weak = shared_from_this();
    queue->async([weak, callback, arguments = std::move(arguments)] {
        auto self = weak.lock();
        if (!self || self->tornDown.load() || !self->context) return;
        JSValueRef function = self->callbacks.take(callback);
        if (!function) return;
        if (!self->cancelled.load()) {
            std::vector<JSValueRef> values;
            for (const QVariant& argument : arguments) values.push_back(JS::fromVariant(self->context, argument));
            // A throwing callback leaves nothing behind: its exception is dropped here.
            self->call(JSValueToObject(self->context, function, nullptr), values.size(), values.data());
        }
        JSValueUnprotect(self->context, function);
    });
}

void PluginHostCore::deliverKeeping(PluginCallbackID callback, QVariantList arguments)
{
    std::weak_ptr<PluginHostCore> weak = shared_from_this();
    queue->async([weak, callback, arguments = std::move(arguments)] {
        auto self = weak.lock();
        if (!self || self->tornDown.load() || !self->context || self->cancelled.load()) return;
        JSValueRef function = self->callbacks.value(callback);
        if (!function) return;
        std::vector<JSValueRef> values;
        for (const QVariant& argument : arguments) values.push_back(JS::fromVariant(self->context, argument));
        self->call(JSValueToObject(self->context, function, nullptr), values.size(), values.data());
    });
}

bool PluginHostCore::post(std::function<void()> work)
{
    if (tornDown.load() || cancelled.load()) return false;
    std::weak_ptr<PluginHostCore> weak = shared_from_this();
    queue->async([weak, work = std::move(work)] {
        auto self = weak.lock();
        if (!self || self->tornDown.load()) return;
        work();
    });
    return true;
}

void PluginHostCore::release(PluginCallbackID callback)
{
    std::weak_ptr<PluginHostCore> weak = shared_from_this();
    queue->async([weak, callback] {
        auto self = weak.lock();
        if (!self || self->tornDown.load() || !self->context) return;
        if (JSValueRef function = self->callbacks.take(callback)) JSValueUnprotect(self->context, function);
    });
}

void PluginHostCore::started(int processGroup)
{
    QMutexLocker locker(&mutex);
    processGroups.insert(processGroup);
    if (cancelled.load()) ::kill(-processGroup, SIGKILL);
}

void PluginHostCore::ended(int processGroup)
{
    QMutexLocker locker(&mutex);
    processGroups.remove(processGroup);
}

void PluginHostCore::stopProcessGroups()
{
    QMutexLocker locker(&mutex);
    for (int group : std::as_const(processGroups)) ::kill(-group, SIGKILL);
}

void PluginHostCore::tearDown()
{
    if (tornDown.exchange(true) || !context) return;
    {
        QMutexLocker locker(&mutex);
        uiActionContexts.clear();
        uiMessageCallbackCount = 0;
    }
    JSObjectRef global = JS::globalObject(context);
    for (const char* name : {"quivyx", "Quivyx", "console", "performAction", "isAvailable"})
        JS::setProperty(context, global, name, JSValueMakeUndefined(context));
    for (JSValueRef function : std::as_const(callbacks)) JSValueUnprotect(context, function);
    callbacks.clear();
    JSGarbageCollect(context);
    JSGarbageCollect(context);
    if (auto clearLimit = pluginHostClearTimeLimit()) clearLimit(group);
    JSGlobalContextRelease(context);
    JSContextGroupRelease(group);
    context = nullptr;
    group = nullptr;
    t_currentPluginHostCore = nullptr;
}

// MARK: Host

PluginScriptHost::PluginScriptHost(PluginRuntimePlugin plugin)
    : m_core(std::make_shared<PluginHostCore>(std::move(plugin)))
{
    pluginHostPrepareEngine();
    pluginHostReaper();
    m_core->queue->async([core = m_core] { core->createContext(); });
}

PluginScriptHost::~PluginScriptHost()
{
    shutdown();
}

const QString& PluginScriptHost::executionQueueID() const
{
    return m_core->queueID;
}

const PluginRuntimePlugin& PluginScriptHost::plugin() const
{
    return *m_core->plugin;
}

bool PluginScriptHost::isCurrent() const
{
    return m_core->queue->isCurrent();
}

void PluginScriptHost::loadEntryScript()
{
    m_core->queue->async([core = m_core] { core->loadEntryScript(); });
}

void PluginScriptHost::executeAsync(std::function<void()> work)
{
    m_core->queue->async(std::move(work));
}

void PluginScriptHost::invokePerformAction(std::function<void()> completion, const ActionContext& context,
                                           const std::optional<QString>& actionTitle)
{
    Q_ASSERT(isCurrent());
    if (isCurrent()) m_core->invokePerformAction(context, actionTitle);
    if (completion) completion();
}

namespace {

// The answer of an availability call, from the host's thread or from the time-out, whichever
// comes first; the awaiting coroutine resumes on its own thread.
struct PluginHostAvailabilityWait {
    std::mutex mutex;
    bool done = false;
    PluginScriptHost::Availability value{false, false};
    std::coroutine_handle<> handle;
    QThread* thread = nullptr;
    Scheduler::Handle timer = 0;

    void complete(PluginScriptHost::Availability answer)
    {
        std::coroutine_handle<> resume;
        {
            std::lock_guard lock(mutex);
            if (done) return;
            done = true;
            value = answer;
            resume = handle;
        }
        if (resume) AsyncDetail::resumeLater(thread, resume);
    }
};

struct PluginHostAvailabilityAwaiter {
    std::shared_ptr<PluginHostAvailabilityWait>* wait;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) const
    {
        std::lock_guard lock((*wait)->mutex);
        if ((*wait)->done) return false;
        (*wait)->handle = h;
        return true;
    }
    PluginScriptHost::Availability await_resume() const { return (*wait)->value; }
};

// How long the host's thread stays awake after an availability answer in a burst: longer than the
// caller takes to ask again, far shorter than a script call; and the gap between an answer and the
// next call that makes a burst.
constexpr std::chrono::microseconds pluginHostAvailabilityLinger{300};
constexpr std::chrono::microseconds pluginHostAvailabilityBurstGap{1000};

// A free coroutine: it holds the core, not the host object, which may go first.
QCoro::Task<PluginScriptHost::Availability> pluginScriptHostAvailability(std::shared_ptr<PluginHostCore> core,
                                                                         ActionContext context,
                                                                         std::optional<QString> actionTitle,
                                                                         double timeoutSeconds)
{
    using Availability = PluginScriptHost::Availability;
    if (core->queue->isCurrent()) co_return core->invokeIsAvailable(context, actionTitle);
    auto wait = std::make_shared<PluginHostAvailabilityWait>();
    wait->thread = AsyncDetail::currentThread();
    wait->timer = Scheduler::shared().after(fromSeconds(timeoutSeconds), [wait] { wait->complete({false, false}); });
    core->queue->async([core, wait, context, actionTitle] {
        using Clock = std::chrono::steady_clock;
        // Asked again right after an answer: a burst (a selection being made), where the next
        // call should find this thread awake instead of paying for its wake-up. A lone call (or
        // one of many hosts asked once each) lets the thread sleep at once.
        const bool burst = Clock::now() - core->lastAvailabilityAnswer < pluginHostAvailabilityBurstGap;
        wait->complete(core->invokeIsAvailable(context, actionTitle));
        core->lastAvailabilityAnswer = Clock::now();
        if (burst) core->queue->lingerForWork(pluginHostAvailabilityLinger);
    });
    PluginHostAvailabilityAwaiter awaiter{&wait};
    const Availability answer = co_await awaiter;
    // Cancelled here rather than by the host: one wake-up of the waiting thread instead of two.
    Scheduler::shared().cancel(wait->timer);
    co_return answer;
}

QCoro::Task<void> pluginScriptHostAnswer(QCoro::Task<PluginScriptHost::Availability> task,
                                         std::function<void(ActionAvailability)> completion)
{
    const PluginScriptHost::Availability answer = co_await task;
    if (completion) completion(ActionAvailability{answer.first, answer.second});
}

}  // namespace

QCoro::Task<PluginScriptHost::Availability> PluginScriptHost::invokeIsAvailable(ActionContext context,
                                                                                std::optional<QString> actionTitle,
                                                                                double timeoutSeconds)
{
    return pluginScriptHostAvailability(m_core, std::move(context), std::move(actionTitle), timeoutSeconds);
}

void PluginScriptHost::performAction(const ActionContext& context, const QString& actionTitle,
                                     std::function<void()> completion)
{
    m_core->queue->async([core = m_core, context, actionTitle, completion = std::move(completion)] {
        core->invokePerformAction(context, actionTitle);
        if (completion) MainQueue::async(completion);
    });
}

void PluginScriptHost::isAvailable(const ActionContext& context, const QString& actionTitle,
                                   std::function<void(ActionAvailability)> completion)
{
    // Awaited on the main thread, whose event loop the answer comes back through.
    MainQueue::async([core = m_core, context, actionTitle, completion = std::move(completion)] {
        pluginScriptHostAnswer(pluginScriptHostAvailability(core, context, actionTitle, 1.0), completion);
    });
}

void PluginScriptHost::setUIActionContext(const ActionContext& context, const QString& uiID)
{
    QMutexLocker locker(&m_core->mutex);
    m_core->uiActionContexts.insert(uiID, context);
}

void PluginScriptHost::removeUIActionContext(const QString& uiID)
{
    QMutexLocker locker(&m_core->mutex);
    m_core->uiActionContexts.remove(uiID);
    m_core->uiPendingCalls.remove(uiID);
}

std::optional<ActionContext> PluginScriptHost::uiActionContext(const QString& uiID) const
{
    QMutexLocker locker(&m_core->mutex);
    auto it = m_core->uiActionContexts.constFind(uiID);
    if (it == m_core->uiActionContexts.cend()) return std::nullopt;
    return *it;
}

void PluginScriptHost::handleUIAPICall(const QVariantMap& body, const QString& uiID,
                                       std::function<void(PluginUIAnswer)> reply)
{
    if (!reply) reply = [](PluginUIAnswer) {};
    if (!isWellFormedUICall(body)) {
        reply({QVariant(), invalidUICallDescription});
        return;
    }
    PluginAPI::Setup setup;
    setup.plugin = m_core->plugin;
    setup.actionContext = uiActionContext(uiID);
    setup.processGroups = std::shared_ptr<ScriptingEngine::ProcessGroupTracker>(
        m_core, static_cast<ScriptingEngine::ProcessGroupTracker*>(m_core.get()));
    std::weak_ptr<PluginUIPendingCall> pending =
        pluginDispatchUICommand(body.value(QStringLiteral("command")).toString(),
                                body.value(QStringLiteral("payload")).toMap(), std::move(setup), std::move(reply),
                                isShutdown() ? nullptr : m_core->speech);
    if (pending.expired()) return;
    QMutexLocker locker(&m_core->mutex);
    QList<std::weak_ptr<PluginUIPendingCall>>& calls = m_core->uiPendingCalls[uiID];
    calls.removeIf([](const std::weak_ptr<PluginUIPendingCall>& call) { return call.expired(); });
    calls.append(std::move(pending));
}

void PluginScriptHost::failUICalls(const QString& uiID, const QString& description)
{
    QList<std::weak_ptr<PluginUIPendingCall>> calls;
    {
        QMutexLocker locker(&m_core->mutex);
        calls = m_core->uiPendingCalls.take(uiID);
    }
    // Outside the lock: an answer may reach code that asks this host's state.
    for (const std::weak_ptr<PluginUIPendingCall>& weak : std::as_const(calls))
        if (const auto call = weak.lock()) call->end({QVariant(), description});
}

bool PluginScriptHost::hasOpenUI() const
{
    QMutexLocker locker(&m_core->mutex);
    return !m_core->uiActionContexts.isEmpty() || m_core->uiMessageCallbackCount > 0;
}

bool PluginScriptHost::isBusy() const
{
    return m_core->activeInvocationCount.load() > 0;
}

bool PluginScriptHost::isShutdown() const
{
    return m_core->cancelled.load();
}

QString PluginScriptHost::stateSummary() const
{
    qsizetype uiContexts = 0;
    int uiCallbacks = 0;
    {
        QMutexLocker locker(&m_core->mutex);
        uiContexts = m_core->uiActionContexts.size();
        uiCallbacks = m_core->uiMessageCallbackCount;
    }
    const QString& id = m_core->plugin->identifier;
    return QStringLiteral("hostsState shutdown=%1 activeInvocations=%2 uiCallbacks=%3 uiContexts=%4 streams=%5 "
                          "asyncOps=%6 nativeSessions=%7")
        .arg(isShutdown() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(m_core->activeInvocationCount.load())
        .arg(uiCallbacks)
        .arg(uiContexts)
        .arg(PluginAPI::activeFetchStreamCount(id))
        .arg(PluginAPI::pendingAsyncOperationCount(id).value_or(0))
        .arg(PluginAPI::nativeInteractiveSessionCount(id).value_or(0));
}

std::optional<QString> PluginScriptHost::scriptContentsForRuntimePlanning() const
{
    QMutexLocker locker(&m_core->mutex);
    return m_core->scriptContentsForRuntimePlanning;
}

void PluginScriptHost::shutdown()
{
    // The flag first: a running script stops at its next check, and no script starts again.
    if (m_core->cancelled.exchange(true)) return;
    m_core->stopProcessGroups();
    m_core->speech->stop();
    for (const auto& session : PluginAPI::removeFetchStreamSessions(m_core->plugin->identifier)) session->cancel();
    PluginAPI::removeAsyncOperationCount(m_core->plugin->identifier);
    if (isCurrent())
        m_core->tearDown();
    else
        m_core->queue->async([core = m_core] { core->tearDown(); });
}

bool PluginScriptHost::needsFullRuntime() const
{
    return m_core->needsFullRuntime();
}

QSet<QString> PluginScriptHost::referencedAPINames(const QString& scriptText)
{
    static const QRegularExpression pattern(QStringLiteral("\\b(?:Quivyx|quivyx)\\s*\\.\\s*([A-Za-z_$][A-Za-z0-9_$]*)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> names;
    auto matches = pattern.globalMatch(scriptText);
    while (matches.hasNext()) {
        const auto match = matches.next();
        if (match.hasCaptured(1)) names.insert(match.captured(1));
    }
    return names;
}

void PluginScriptHost::setMaximumRunTime(double seconds)
{
    g_pluginHostMaximumRunTime.store(seconds);
}

double PluginScriptHost::maximumRunTime()
{
    return g_pluginHostMaximumRunTime.load();
}

void PluginScriptHost::setMaximumHeapSize(qint64 bytes)
{
    g_pluginHostMaximumHeapBytes.store(bytes);
}

qint64 PluginScriptHost::maximumHeapSize()
{
    return g_pluginHostMaximumHeapBytes.load();
}

void PluginScriptHost::warmUpJavaScriptEngine()
{
    pluginHostPrepareEngine();
    QThreadPool::globalInstance()->start([] {
        JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
        JS::String script("(function warmup() { var sum = 0; for (var i = 0; i < 10; i++) sum += i; return sum; })()");
        JSEvaluateScript(context, script, nullptr, nullptr, 1, nullptr);
        JSGlobalContextRelease(context);
    });
}
