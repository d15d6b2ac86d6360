#include "ui/WebModule.h"

#include "foundation/SystemLog.h"
#include "ui/Appearance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

#include <dlfcn.h>
#include <unistd.h>

namespace WebModule {

Registry& registry()
{
    static Registry instance;
    return instance;
}

QByteArray engineFlags(const QByteArray& userFlags)
{
    QList<QByteArray> flags;
    for (const QByteArray& flag : userFlags.split(' '))
        if (!flag.isEmpty()) flags << flag;
    const auto add = [&flags](const QByteArray& flag) {
        if (!flags.contains(flag)) flags << flag;
    };
    add("--disable-gpu");
    // The engine takes the last value of a switch: ours replaces the user's policy, and our blink
    // feature joins the user's list.
    const QByteArray policy = "--force-webrtc-ip-handling-policy=";
    // That policy still lets TCP (TURN over TCP) go out "through the proxy", directly when there
    // is none: the only proxy is a port nobody but root can open, loopback included. Our pages
    // load nothing from the network, so nothing else goes this way.
    const QList<QByteArray> replaced{policy, "--proxy-server=", "--proxy-bypass-list=", "--proxy-pac-url=",
                                     "--no-proxy-server", "--proxy-auto-detect"};
    flags.removeIf([&replaced](const QByteArray& flag) {
        return std::any_of(replaced.begin(), replaced.end(),
                           [&flag](const QByteArray& prefix) { return flag.startsWith(prefix); });
    });
    flags << policy + "disable_non_proxied_udp" << "--proxy-server=socks5://127.0.0.1:1"
          << "--proxy-bypass-list=<-loopback>";
    const QByteArray blinkOff = "--disable-blink-features=";
    QList<QByteArray> features{"WebTransport"};
    for (const QByteArray& flag : std::as_const(flags))
        if (flag.startsWith(blinkOff))
            for (const QByteArray& feature : flag.mid(blinkOff.size()).split(','))
                if (!feature.isEmpty() && !features.contains(feature)) features << feature;
    flags.removeIf([&blinkOff](const QByteArray& flag) { return flag.startsWith(blinkOff); });
    flags << blinkOff + features.join(',');
    return flags.join(' ');
}

bool sandboxOff(bool runningAsRoot, bool requested)
{
    return runningAsRoot || requested;
}

void prepareProcess(bool noSandbox)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", engineFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
    // The environment's rules come after these, so QT_LOGGING_RULES still turns the dump on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    const bool asRoot = ::geteuid() == 0;
    if (sandboxOff(asRoot, noSandbox) && qgetenv("QTWEBENGINE_DISABLE_SANDBOX") != "1") {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        systemLog(asRoot ? QStringLiteral("Quivyx: running as root, web pages run without the engine's sandbox")
                         : QStringLiteral("Quivyx: web pages run without the engine's sandbox (--no-sandbox)"));
    }
}

bool ensureLoaded()
{
    if (registry().localPageWidget) return true;
    static bool tried = false;
    if (tried) return false;
    tried = true;
    // Read by the engine as its library loads (the part's entry makes the shared context). Qt
    // warns that it comes after the application object, which is the point: drop that line.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.contains(QLatin1String("must be set before QCoreApplication")) && previous)
            previous(type, context, text);
    });
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(previous);
    QStringList candidates{QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(fileName)};
#ifdef QUIVYX_WEB_MODULE_INSTALL_DIR
    candidates << QStringLiteral(QUIVYX_WEB_MODULE_INSTALL_DIR "/") + QLatin1String(fileName);
#endif
    QString errors;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path)) continue;
        void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            errors += QString::fromLocal8Bit(::dlerror()) + QLatin1Char(' ');
            continue;
        }
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, "quivyxWebModuleRegister"));
        if (!entry) {
            errors += path + QStringLiteral(": no entry ");
            continue;
        }
        entry(&registry(), int(AppearanceManager::appearanceChangeEventType()));
        return bool(registry().localPageWidget);
    }
    systemLogError(QStringLiteral("Quivyx: web pages cannot be shown: %1")
                       .arg(errors.isEmpty() ? candidates.join(QStringLiteral(", ")) + QStringLiteral(" missing")
                                             : errors.trimmed()));
    return false;
}

LocalPageWidget* createLocalPageWidget(const QString& folder, const QStringList& bridgeNames, QWidget* parent)
{
    if (!ensureLoaded()) return nullptr;
    return registry().localPageWidget(folder, bridgeNames, parent);
}

}  // namespace WebModule
