#include "input/TextFetcher.h"

#include "access/AXManager.h"
#include "access/AccessibilityManager.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace TextFetcherDetail {
std::optional<RunningApplication> frontmost()
{
    Workspace* workspace = Platform::current().workspace;
    return workspace ? workspace->frontmostApplication() : std::nullopt;
}
}  // namespace TextFetcherDetail

TextFetcher::TextFetcher() : TextFetcher(Dependencies{}) {}

TextFetcher::TextFetcher(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

QCoro::Task<std::optional<FetchResult>> TextFetcher::readAccessibilitySelection(SelectionGestureType gesture)
{
    const std::optional<RunningApplication> front = TextFetcherDetail::frontmost();
    if (!front || !front->bundleIdentifier) co_return std::nullopt;
    AXManager& ax = m_dependencies.ax ? *m_dependencies.ax : AXManager::shared();
    std::optional<AXManager::SelectedText> selected;
    try {
        selected = co_await ax.selectedText(gesture.anchorPoint(), false);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    TextContent content;
    content.frame = QRectF(gesture.anchorPoint(), QSizeF(1, 1));
    content.bundleID = front->bundleIdentifier;
    content.source = SelectionSource::accessibilityAPI;
    content.screenPosition = gesture.anchorPoint();
    if (!selected->text.trimmed().isEmpty()) {
        content.text = selected->text;
        content.canCut = selected->canCut;
        content.canPaste = selected->canPaste;
        co_return FetchResult::makeText(content);
    }
    if (selected->canPaste) {
        content.canPaste = true;
        co_return FetchResult::makeText(content);
    }
    co_return std::nullopt;
}

QCoro::Task<std::pair<FetchResult, std::optional<QString>>> TextFetcher::fetchCurrentSelection(
    SelectionGestureType gesture)
{
    const std::optional<RunningApplication> front = TextFetcherDetail::frontmost();
    if (!front || !front->bundleIdentifier) co_return std::make_pair(FetchResult::noSelection(), std::nullopt);
    const std::optional<QString> bundleID = front->bundleIdentifier;
    const bool trusted =
        m_dependencies.isTrusted ? m_dependencies.isTrusted() : AccessibilityManager::shared().isTrusted();
    if (!trusted) co_return std::make_pair(FetchResult::noSelection(), bundleID);
    if (AXManager::isSandboxed()) co_return std::make_pair(FetchResult::commandCFallbackAvailable(), bundleID);

    const std::optional<FetchResult> preliminary = co_await readAccessibilitySelection(gesture);
    if (preliminary) co_return std::make_pair(*preliminary, bundleID);

    const std::optional<RunningApplication> now = TextFetcherDetail::frontmost();
    if (now && now->bundleIdentifier == QStringLiteral("com.apple.finder"))
        co_return std::make_pair(FetchResult::fileSelection(), bundleID);
    const qint32 pid = now ? now->processIdentifier : front->processIdentifier;
    QCoro::Task<AXEditCommandAvailability> lookup = m_dependencies.editCommandAvailability
                                                        ? m_dependencies.editCommandAvailability(pid)
                                                        : AXManager::editCommandAvailability(pid);
    const AXEditCommandAvailability availability = co_await std::move(lookup);
    co_return std::make_pair(availability.copy == AXCommandAvailability::enabled
                                 ? FetchResult::menuBarActionAvailable()
                                 : FetchResult::commandCFallbackAvailable(),
                             bundleID);
}
