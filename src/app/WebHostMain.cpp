#include "app/WebHostMain.h"

#include "foundation/SystemLog.h"
#include "platform/x11/X11Platform.h"
#include "plugins/web/PluginWebHostClient.h"
#include "ui/WebModule.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#ifdef QUIVYX_SANITIZE
#include <sanitizer/common_interface_defs.h>
#endif

// The guide's page is among the executable's resources (outside any namespace).
static void webHostInitResources()
{
    Q_INIT_RESOURCE(app_resources);
}

namespace WebHostMain {

bool requested(int argc, char** argv)
{
    return argc == 3 && std::strcmp(argv[1], "--web-host") == 0;
}

int run(int argc, char** argv)
{
#ifdef QUIVYX_SANITIZE
    // A sanitized run keeps this process's reports apart: the web engine's own leak records
    // are counted there, never excused in the shell's.
    if (const char* reports = std::getenv("QUIVYX_WEB_HOST_REPORTS"); reports && *reports)
        __sanitizer_set_report_path(reports);
#endif
    const QString socketPath = QString::fromLocal8Bit(argv[2]);
    // The shell's identity on X11, so its windows and ours group as one application.
    std::vector<char*> qtArgv{argv[0]};
    char nameOption[] = "-name";
    char name[] = "cn.corvane.quivyx";
    char platformOption[] = "-platform";
    char xcb[] = "xcb";
    qtArgv.insert(qtArgv.end(), {nameOption, name});
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qtArgv.insert(qtArgv.end(), {platformOption, xcb});
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArgv.size()) - 1;
    QApplication::setApplicationName(QStringLiteral("cn.corvane.quivyx"));
    QApplication::setDesktopFileName(QStringLiteral("cn.corvane.quivyx"));
    // The shell's environment already carries the engine's switches; the logging rule is ours.
    WebModule::prepareProcess();
    QApplication app(qtArgc, qtArgv.data());
    QApplication::setQuitOnLastWindowClosed(false);
    webHostInitResources();
    // Outside clicks close unpinned plug-in windows.
    std::unique_ptr<X11Platform> platform;
    if (X11Platform::isAvailable()) {
        platform = std::make_unique<X11Platform>();
        platform->install();
    }
    if (!WebModule::ensureLoaded()) return 1;
    auto* client = WebModule::service<PluginWebHostClient::Service>(PluginWebHostClient::serviceName, false);
    if (!client) {
        systemLogError(QStringLiteral("Quivyx web host: the web part has no host side"));
        return 1;
    }
    return client->run(socketPath);
}

}  // namespace WebHostMain
