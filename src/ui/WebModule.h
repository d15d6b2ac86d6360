#pragma once

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;

// One of our own pages in a browser view (see LocalPageView): reached through this interface so
// that only the part loaded on first use links the web engine.
class LocalPageWidget {
public:
    struct Handlers {
        // A message the page posted to the named bridge handler.
        std::function<void(const QString& bridgeName, const QJsonValue& body)> messageReceived;
        std::function<void(bool ok)> loadFinished;
        std::function<void()> effectiveAppearanceChanged;
        // The page's renderer ended on its own (a crash or the system reclaiming memory).
        std::function<void()> renderProcessTerminated;
    };

    virtual ~LocalPageWidget() = default;
    // The view itself; deleting it deletes this page.
    virtual QWidget* widget() = 0;
    // Replaces the handlers; empty ones are not called.
    virtual void setHandlers(Handlers handlers) = 0;
    // A script run at document creation in the main frame, before the page's own scripts.
    virtual void setDocumentStartScript(const QString& source) = 0;
    virtual void loadPage(const QString& relativePath, const QString& fragment = QString()) = 0;
    // Runs a script in the page without waiting for its result.
    virtual void evaluate(const QString& source) = 0;
    virtual void stop() = 0;
};

// The browser engine costs a start some 30 libraries and half a million relocations, and its
// mere presence makes the application object set up OpenGL: it lives in a part of its own,
// loaded when the first page is asked for. Each web library registers its factories here from
// that part's entry (tests register theirs directly).
namespace WebModule {
struct Registry {
    // folder: a file-system folder or a Qt resource folder (":/..."). Owned by `parent`.
    std::function<LocalPageWidget*(const QString& folder, const QStringList& bridgeNames, QWidget* parent)>
        localPageWidget;
    // Factories of other web libraries, by name.
    QHash<QString, std::function<QObject*(QObject* parent)>> named;
    // Services of other web libraries, by name; each one's header names its type.
    QHash<QString, void*> services;
};
Registry& registry();

// The engine's switches for our pages, added to those the user set: no GPU process (our pages
// are small and static), WebRTC only through a proxy that leads nowhere (no STUN, TURN or peer
// traffic: the request interceptors never see it), no WebTransport (QUIC, also unseen by them).
QByteArray engineFlags(const QByteArray& userFlags);
// Whether the engine runs without its sandbox: it refuses to start as root with one.
bool sandboxOff(bool runningAsRoot, bool requested);
// Before the application object: the engine's switches and sandbox in the environment (the web
// host process inherits them), and its context dump kept off stderr unless QT_LOGGING_RULES asks
// for it. Costs nothing else. noSandbox: the user asked for the sandbox off.
void prepareProcess(bool noSandbox = false);
// Loads the part unless its factories are already there; false when it cannot be loaded (its
// cause is written to the system log). Main thread, after the application object.
bool ensureLoaded();
// A local page, loading the part first; none when it cannot be loaded.
LocalPageWidget* createLocalPageWidget(const QString& folder, const QStringList& bridgeNames, QWidget* parent);
// The named service, loading the part first when `load`; none when absent.
template <class Service>
Service* service(const QString& name, bool load)
{
    if (load && !ensureLoaded()) return nullptr;
    return static_cast<Service*>(registry().services.value(name));
}

// The part's entry, "quivyxWebModuleRegister": fills the registry; appearanceEventType is the
// event our widgets receive when the application's appearance changed.
using Entry = void (*)(Registry* registry, int appearanceEventType);
// The pages' share of the entry (defined in the part only).
void registerPages(Registry* registry, int appearanceEventType);
// The part's file name, found beside the executable or in the installed library folder.
inline constexpr const char* fileName = "libquivyx_web_module.so";
}  // namespace WebModule
