#include "access/PasteboardWriter.h"

#include "access/AXManager.h"
#include "access/AccessStrings.h"
#include "access/AccessibilityManager.h"
#include "access/ClipboardMonitorSuppression.h"
#include "access/InjectedShortcutEventLedger.h"
#include "access/SyntheticEditGuard.h"
#include "access/SystemMenuItemShortcut.h"
#include "access/ToastPresenter.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QCoreApplication>

namespace PasteboardWriter {

namespace {
void writeText(const QString& text)
{
    Pasteboard* pb = Platform::current().pasteboard;
    if (!pb) return;
    pb->clearContents();
    pb->setString(text, PasteboardType::string);
}

// Presses the command's Edit-menu item of the process and runs the fallback only when the press
// was not performed: a press the application did not confirm in time may still happen, and a
// second paste or cut would repeat it. Started and dropped on the main thread: a started QCoro
// task keeps its frame until it finishes, so nobody needs to hold it.
QCoro::Task<void> pressOrFallBack(SystemMenuItem command, qint32 pid, std::function<PostResult()> fallback)
{
    const MenuCommandPressResult result = co_await AXManager::performEditMenuCommand(command, pid);
    if (result == MenuCommandPressResult::refused ||
        (result == MenuCommandPressResult::notPerformed && fallback() == PostResult::refusedTerminal))
        SyntheticEditGuard::showRefusal();
}

void startPressOnMainThread(SystemMenuItem command, qint32 pid, std::function<PostResult()> fallback)
{
    auto start = [command, pid, fallback = std::move(fallback)] { pressOrFallBack(command, pid, fallback); };
    if (MainQueue::isCurrent())
        start();
    else
        MainQueue::async(std::move(start));
}

// The chord alone, where no menu can be pressed.
void postOrRefuse(const std::function<PostResult()>& post)
{
    if (post() == PostResult::refusedTerminal) SyntheticEditGuard::showRefusal();
}

std::optional<QString> ownBundleIdentifier(Workspace& workspace)
{
    if (auto own = workspace.runningApplication(qint32(QCoreApplication::applicationPid())))
        return own->bundleIdentifier;
    return QStringLiteral("cn.corvane.quivyx");
}
}  // namespace

void pasteTextIntoActiveApp(const QString& text, const std::optional<QString>& sourceBundleIdentifier)
{
    ClipboardMonitorSuppression& suppression = ClipboardMonitorSuppression::shared();
    suppression.setCopyMonitorSuppressed(true);
    suppression.setHistoryMonitorSuppressed(true);
    writeText(text);
    if (!AccessibilityManager::shared().isTrusted()) {
        registerAccessStrings();
        showBasicModeNotice(localized("BasicMode_Paste_Warning"));
        return;
    }
    reactivatePreviousApplication(sourceBundleIdentifier);
    Scheduler::shared().after(fromSeconds(pasteDelay), [] { pasteIntoFrontmostApp(); });
}

void pasteIntoFrontmostApp()
{
    Workspace* workspace = Platform::current().workspace;
    std::optional<RunningApplication> front = workspace ? workspace->frontmostApplication() : std::nullopt;
    auto chord = [] { return postSystemMenuItemShortcut(SystemMenuItem::paste); };
    if (AXManager::isSandboxed() || !front) {
        postOrRefuse(chord);
        return;
    }
    startPressOnMainThread(SystemMenuItem::paste, front->processIdentifier, chord);
}

void reactivatePreviousApplication(const std::optional<QString>& bundleIdentifier)
{
    Workspace* workspace = Platform::current().workspace;
    if (!workspace) return;
    const QList<RunningApplication> running = workspace->runningApplications();
    if (bundleIdentifier) {
        for (const RunningApplication& app : running) {
            if (app.bundleIdentifier == bundleIdentifier && app.activationPolicy == ActivationPolicy::regular) {
                workspace->activate(app);
                return;
            }
        }
    }
    const std::optional<QString> own = ownBundleIdentifier(*workspace);
    if (auto owner = workspace->menuBarOwningApplication(); owner && owner->bundleIdentifier != own) {
        workspace->activate(*owner);
        return;
    }
    for (const RunningApplication& app : running) {
        if (!app.isActive && app.activationPolicy == ActivationPolicy::regular && app.bundleIdentifier != own) {
            workspace->activate(app);
            return;
        }
    }
}

void cutTextInActiveApp(const QString& text)
{
    ClipboardMonitorSuppression::shared().beginTimedSuppression(cutSuppressionReason, true, cutSuppressionSeconds);
    writeText(text);
    if (!AccessibilityManager::shared().isTrusted()) {
        registerAccessStrings();
        showBasicModeNotice(localized("BasicMode_Cut_Warning"));
        return;
    }
    Workspace* workspace = Platform::current().workspace;
    std::optional<RunningApplication> front = workspace ? workspace->frontmostApplication() : std::nullopt;
    auto chord = [] { return postInjectedKeyStroke(7, 0x100000); };
    if (!AXManager::isSandboxed() && front) {
        startPressOnMainThread(SystemMenuItem::cut, front->processIdentifier, chord);
        return;
    }
    postOrRefuse(chord);
}

}  // namespace PasteboardWriter
