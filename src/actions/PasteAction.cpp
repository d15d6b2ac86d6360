#include "actions/PasteAction.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <coroutine>
#include <memory>

#include "access/AXManager.h"
#include "access/InjectedShortcutEventLedger.h"
#include "access/PasteboardReading.h"
#include "access/SyntheticEditGuard.h"
#include "foundation/Localization.h"
#include "foundation/Scheduler.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace {
constexpr quint16 vKeyCode = 9;
constexpr quint64 commandFlag = 0x100000;

std::optional<QString> ownBundleIdentifier(Workspace& workspace)
{
    if (auto own = workspace.runningApplication(qint32(QCoreApplication::applicationPid())))
        return own->bundleIdentifier;
    return std::nullopt;
}
}  // namespace

QString PasteAction::title() const
{
    return localized("Paste");
}
QString PasteAction::actionDescription() const
{
    return localized("Paste clipboard content to active app");
}

bool PasteAction::activateSourceApplication(const std::optional<QString>& bundleIdentifier)
{
    Workspace* workspace = Platform::current().workspace;
    if (!workspace || !bundleIdentifier || bundleIdentifier->isEmpty()) return false;
    if (ownBundleIdentifier(*workspace) == bundleIdentifier) return false;
    for (const RunningApplication& application : workspace->runningApplications()) {
        if (application.bundleIdentifier == bundleIdentifier && !workspace->isTerminated(application))
            return workspace->activate(application);
    }
    return false;
}

QCoro::Task<void> PasteAction::perform(ActionContext context)
{
    // The wait is awaited in the branch, never in the condition (see foundation/Async.h).
    if (activateSourceApplication(context.sourceAppBundleID))
        co_await Scheduler::shared().sleep(fromSeconds(activationDelay));
    Workspace* workspace = Platform::current().workspace;
    const std::optional<RunningApplication> front = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (AXManager::isSandboxed() || !front) {
        if (postInjectedKeyStroke(vKeyCode, commandFlag) == PostResult::refusedTerminal)
            SyntheticEditGuard::showRefusal();
        co_return;
    }
    const MenuCommandPressResult result =
        co_await AXManager::performEditMenuCommand(SystemMenuItem::paste, front->processIdentifier);
    if (result == MenuCommandPressResult::refused ||
        (result == MenuCommandPressResult::notPerformed &&
         postInjectedKeyStroke(vKeyCode, commandFlag) == PostResult::refusedTerminal))
        SyntheticEditGuard::showRefusal();
}

QCoro::Task<ActionAvailability> PasteAction::isAvailable(ActionContext context)
{
    co_return ActionAvailability{context.canPaste, false};
}

namespace {
// Trivially destructible: GCC 12 may destroy a temporary awaiter twice (see foundation/Async.h),
// so the answer goes to the awaiting coroutine's own variable.
struct PasteboardReadAwaiter {
    Pasteboard* pasteboard;
    PasteboardRead* result;
    bool await_ready() const { return pasteboard == nullptr; }
    void await_suspend(std::coroutine_handle<> h)
    {
        pasteboard->readItemsAsync([result = result, h](PasteboardRead read) {
            *result = std::move(read);
            h.resume();
        });
    }
    void await_resume() const {}
};
}  // namespace

QCoro::Task<QString> PasteAction::clipboardPreviewText()
{
    PasteboardRead read;
    co_await PasteboardReadAwaiter{Platform::current().pasteboard, &read};
    co_return clipboardPreviewText(read.items);
}

QString PasteAction::clipboardPreviewText(const QList<PasteboardItem>& items)
{
    for (const PasteboardItem& item : items) {
        if (auto text = item.stringForType(PasteboardType::string); text && !text->isEmpty()) return *text;
    }
    QStringList paths;
    for (const QUrl& url : PasteboardReading::readLocalFileURLs(items)) {
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!path.isEmpty()) paths << path;
    }
    if (!paths.isEmpty()) return paths.join(QLatin1Char('\n'));
    for (const PasteboardItem& item : items) {
        if (auto url = item.stringForType(PasteboardType::url); url && !url->isEmpty()) return *url;
    }
    for (const PasteboardItem& item : items) {
        for (const QString& type :
             {PasteboardType::png, PasteboardType::tiff, PasteboardType::jpeg, PasteboardType::gif, PasteboardType::bmp,
              PasteboardType::webp, PasteboardType::heic}) {
            if (item.hasType(type)) return localized("Image");
        }
    }
    return localized("Paste clipboard content to active app");
}
