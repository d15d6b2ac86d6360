// The toolbar follows the front application: another one coming forward dismisses it, our own
// windows (preferences, a result window) leave it alone.
#include "app/AppDelegate.h"

#include "app/model/ToolbarPresenting.h"
#include "diagnostics/LogManager.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
const QString appActivationOwnBundleID = QStringLiteral("cn.corvane.quivyx");
}

void AppDelegate::observeApplicationActivation()
{
    Workspace* workspace = Platform::current().workspace;
    if (!workspace || m_activationObserver) return;
    QPointer<AppDelegate> self(this);
    m_activationObserver = workspace->addObserver([self](const QString& name, const RunningApplication& application) {
        if (self && name == Workspace::didActivateApplicationNotification) self->handleAppActivation(application);
    });
}

void AppDelegate::stopObservingApplicationActivation()
{
    if (!m_activationObserver) return;
    if (Workspace* workspace = Platform::current().workspace) workspace->removeObserver(*m_activationObserver);
    m_activationObserver.reset();
}

void AppDelegate::handleAppActivation(const RunningApplication& application)
{
    // Our process may be named by its window class or not at all: its id decides too.
    if (application.processIdentifier == QCoreApplication::applicationPid()) return;
    if (application.bundleIdentifier == appActivationOwnBundleID) return;
    if (ToolbarPresenting* toolbar = ToolbarPresenting::registered()) toolbar->hide();
}

void AppDelegate::showClipboardHistoryWindow()
{
    if (!PreferencesManager::shared().value(Settings::isQuivyxEnabled)) return;
    if (ToolbarPresenting* toolbar = ToolbarPresenting::registered()) toolbar->hide();
    if (const auto& show = shortcutRoutes().showClipboardHistory) {
        show();
        return;
    }
    LogManager::logDiagnostic(QStringLiteral("Clipboard history requested; no clipboard history window yet"),
                              QAnyStringView("AppDelegate"), std::nullopt, true);
}
