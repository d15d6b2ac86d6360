#include "app/AppDelegate.h"
#include "app/AppWebHostRoutes.h"
#include "app/CommandLine.h"
#include "app/InstanceHandoff.h"
#include "app/InterfaceLanguage.h"
#include "app/TerminationSignals.h"
#include "app/WebHostMain.h"
#include "app/ToolbarCoordinatorPresenting.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/UserDefaults.h"
#include "ui/WebModule.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include <csignal>
#include <cstdio>
#include <vector>

namespace {
const char* const bundleIdentifier = "cn.corvane.quivyx";

// Quivyx works on X11 only. Returns the message when no X display can be reached.
const char* missingDisplay()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return nullptr;  // tests choose their own
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return "Quivyx needs an X11 display; this Wayland session has no XWayland (DISPLAY is not set)";
    return "Quivyx needs an X11 display; DISPLAY is not set";
}
}  // namespace

int main(int argc, char** argv)
{
    // A write to a peer that went away (a pipe, a socket of the speech service or D-Bus) fails with
    // EPIPE where it is made, instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Started by a shell to show its pages: nothing of the shell runs here.
    if (WebHostMain::requested(argc, argv)) return WebHostMain::run(argc, argv);
    TerminationSignals::install();
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    // Help, version and mistakes are answered here: they never reach an instance.
    const CommandLine commandLine = CommandLine::parse(arguments.mid(1));
    switch (commandLine.request) {
    case CommandLine::Request::Help: std::fputs(qPrintable(CommandLine::usage()), stdout); return 0;
    case CommandLine::Request::Version: std::fputs(qPrintable(CommandLine::versionText()), stdout); return 0;
    case CommandLine::Request::UsageError:
        std::fprintf(stderr, "quivyx: %s\n%s", qPrintable(commandLine.error), qPrintable(CommandLine::usage()));
        return 2;
    case CommandLine::Request::Launch: break;
    }
    if (const char* message = missingDisplay()) {
        std::fprintf(stderr, "%s\n", message);
        return 2;
    }
    // The application-group suite first, then the interface language, before any text is made.
    sharedDefaults();
    InterfaceLanguage::applyBeforeApplication();

    // Our identity on X11: WM_CLASS instance and class are the bundle identifier. Given as Qt
    // arguments, not environment, so programs we start do not inherit them.
    std::vector<char*> qtArgv(argv, argv + argc);
    char nameOption[] = "-name";
    char name[] = "cn.corvane.quivyx";
    char platformOption[] = "-platform";
    char xcb[] = "xcb";
    qtArgv.insert(qtArgv.begin() + 1, {nameOption, name});
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qtArgv.insert(qtArgv.begin() + 1, {platformOption, xcb});
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArgv.size()) - 1;

    QApplication::setApplicationName(QString::fromLatin1(bundleIdentifier));
    QApplication::setDesktopFileName(QString::fromLatin1(bundleIdentifier));
    WebModule::prepareProcess(commandLine.noSandbox);
    QApplication app(qtArgc, qtArgv.data());
    Q_INIT_RESOURCE(app_resources);
    // Our pages are shown by the web host process.
    AppWebHostRoutes::installPages();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/cn.corvane.quivyx.svg")));
    InterfaceLanguage::installTranslators(app);
    // Closing the last window never quits: the application lives in the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    // Text for the Services trigger goes to the running instance, which answers; without one,
    // this process becomes the instance and shows the text once it has started.
    std::optional<QString> serviceText = commandLine.serviceText;
    if (serviceText == QLatin1String("-")) {
        QFile input;
        input.open(stdin, QIODevice::ReadOnly);
        serviceText = QString::fromUtf8(input.readAll());
    }
    if (serviceText) {
        const InstanceHandoff::ServiceTextResult result = InstanceHandoff::sendServiceText(*serviceText);
        if (result.outcome == InstanceHandoff::ServiceTextOutcome::done) return 0;
        if (result.outcome == InstanceHandoff::ServiceTextOutcome::failed) {
            std::fprintf(stderr, "quivyx: %s\n", qPrintable(result.message));
            return 1;
        }
    }

    AppDelegate delegate(arguments);
    if (serviceText) delegate.setPendingServiceText(*serviceText);
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &app,
                     [] { QCoreApplication::quit(); });

    if (!delegate.didFinishLaunching()) {
        delegate.willTerminate();
        return delegate.exitCode();
    }
    // The floating toolbar takes the routes' content from here on.
    ToolbarCoordinatorPresenting::installStandard();
    const int status = app.exec();
    ToolbarCoordinatorPresenting::uninstallStandard();
    delegate.willTerminate();
    UserDefaults::standard().synchronize();
    sharedDefaults().synchronize();
    return status;
}
