#include "ui/WebModule.h"

#include "foundation/SystemLog.h"
#include "ui/Appearance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace WebModule {

Registry& registry()
{
    static Registry instance;
    return instance;
}

void prepareProcess()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.split(' ').contains("--disable-gpu")) {
        if (!flags.isEmpty()) flags += ' ';
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + "--disable-gpu");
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
