#include "clipboard/ClipboardPasteToolbarAction.h"

#include "actions/ActionContext.h"
#include "appconfig/AppConfigManager.h"
#include "clipboard/ClipboardHistoryCombinedPaste.h"
#include "clipboard/ClipboardHistoryQuickPaste.h"
#include "clipboard/ClipboardHistoryStore.h"
#include "clipboard/ClipboardPasteActionCandidates.h"
#include "clipboard/model/ClipboardPasteActionModel.h"
#include "foundation/Async.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "platform/Platform.h"

#include <QFileInfo>

ClipboardPasteToolbarAction::Services ClipboardPasteToolbarAction::Services::standard()
{
    Services s;
    s.combinedPasteAction = [](const QString& id, const std::optional<QString>& bundleID) {
        return AppConfigManager::shared().combinedPasteAction(id, bundleID);
    };
    s.pasteTargetApplication = [](const std::optional<QString>& bundleID) {
        return ClipboardPasteToolbarAction::pasteTargetApplication(Platform::current().workspace, bundleID);
    };
    s.performCombinedPaste = [](const ClipboardHistoryCombinedPasteAction& action, qint64 count,
                                const std::optional<RunningApplication>& target, bool fallback) {
        return ClipboardHistoryQuickPaste::shared().performCombinedPaste(action, count, target, fallback);
    };
    s.candidateItems = [](const ClipboardHistoryCombinedPasteAction& action) {
        return ClipboardPasteActionCandidates::candidateItems(action, ClipboardHistoryStore::shared());
    };
    s.frontmostFileMode = [] {
        Workspace* workspace = Platform::current().workspace;
        const auto front = workspace ? workspace->frontmostApplication() : std::nullopt;
        return AppConfigManager::shared().mixedCombinedPasteFileMode(front ? front->bundleIdentifier : std::nullopt);
    };
    static SerialQueue hintQueue(QStringLiteral("com.quivyx.clipboard-history.paste-preview"));
    s.hintQueue = &hintQueue;
    return s;
}

ClipboardPasteToolbarAction::ClipboardPasteToolbarAction(ClipboardHistoryCombinedPasteAction seedAction,
                                                         Services services)
    : m_actionID(seedAction.id), m_seedAction(std::move(seedAction)), m_services(std::move(services))
{}

QString ClipboardPasteToolbarAction::title() const
{
    if (m_seedAction.name)
        if (const QString trimmed = m_seedAction.name->trimmed(); !trimmed.isEmpty()) return trimmed;
    return generatedTitle(m_seedAction);
}

std::optional<QString> ClipboardPasteToolbarAction::iconName() const
{
    using Source = ClipboardPasteActionSourceFilter;
    switch (m_seedAction.sourceFilter) {
    case Source::all: return QStringLiteral("rectangle.stack.badge.play");
    case Source::text: return QStringLiteral("text.alignleft");
    case Source::files: return QStringLiteral("doc.on.clipboard");
    case Source::favorites: return QStringLiteral("star.fill");
    case Source::tag: return QStringLiteral("tag.fill");
    }
    return std::nullopt;
}

QString ClipboardPasteToolbarAction::actionDescription() const
{
    QStringList parts{displayName(m_seedAction.kind), displayName(m_seedAction.sourceFilter)};
    if (m_seedAction.kind == ClipboardPasteActionKind::singleItem) {
        parts << itemPositionText(m_seedAction);
    } else {
        parts << localizedFormat("%1 item(s)", {QString::number(pasteItemCount(m_seedAction))})
              << CombinedPasteDisplay::displayName(m_seedAction.order)
              << CombinedPasteDisplay::displayName(m_seedAction.format);
    }
    if (m_seedAction.shortcut)
        if (const QString shown = m_seedAction.shortcut->displayString(); !shown.isEmpty()) parts << shown;
    return parts.join(QStringLiteral(" · "));
}

std::optional<RunningApplication> ClipboardPasteToolbarAction::pasteTargetApplication(
    Workspace* workspace, const std::optional<QString>& bundleID)
{
    if (!workspace) return std::nullopt;
    if (bundleID && !bundleID->isEmpty())
        for (const RunningApplication& app : workspace->runningApplications())
            if (app.bundleIdentifier == bundleID) return app;
    return workspace->frontmostApplication();
}

QCoro::Task<void> ClipboardPasteToolbarAction::perform(ActionContext context)
{
    const auto fresh = m_services.combinedPasteAction
                           ? m_services.combinedPasteAction(m_actionID, context.sourceAppBundleID)
                           : std::nullopt;
    if (!fresh || !fresh->isEnabled) co_return;
    const auto target =
        m_services.pasteTargetApplication ? m_services.pasteTargetApplication(context.sourceAppBundleID) : std::nullopt;
    if (m_services.performCombinedPaste) m_services.performCombinedPaste(*fresh, pasteItemCount(*fresh), target, true);
}

QCoro::Task<ActionAvailability> ClipboardPasteToolbarAction::isAvailable(ActionContext context)
{
    if (!context.selectedFileContexts().isEmpty() || !context.selectedRemoteFileContexts().isEmpty() ||
        !context.canPaste)
        co_return ActionAvailability{false, false};
    const auto fresh = m_services.combinedPasteAction
                           ? m_services.combinedPasteAction(m_actionID, context.sourceAppBundleID)
                           : std::nullopt;
    if (!fresh || !fresh->isEnabled) co_return ActionAvailability{false, false};
    if (m_services.hintQueue && m_services.candidateItems) {
        const auto fileMode = m_services.frontmostFileMode ? m_services.frontmostFileMode()
                                                           : ClipboardHistoryMixedCombinedPasteFileMode::fileName;
        auto read = runOn(*m_services.hintQueue, [seed = m_seedAction, candidates = m_services.candidateItems,
                                                  fileMode] { return pastePreview(seed, candidates(seed), fileMode); });
        const std::optional<QString> preview = co_await read;
        *m_hint = preview;
    }
    co_return ActionAvailability{true, false};
}

std::optional<QString> ClipboardPasteToolbarAction::pastePreview(const ClipboardHistoryCombinedPasteAction& action,
                                                                 const QList<ClipboardHistoryItem>& candidates,
                                                                 ClipboardHistoryMixedCombinedPasteFileMode fileMode)
{
    if (candidates.isEmpty()) return std::nullopt;
    if (fileMode == ClipboardHistoryMixedCombinedPasteFileMode::fileResource)
        fileMode = ClipboardHistoryMixedCombinedPasteFileMode::fileName;
    QList<ClipboardHistoryItem> taken =
        candidates.mid(0, qsizetype(std::min<qint64>(pasteItemCount(action), candidates.size())));
    if (action.order == ClipboardHistoryCombinedPasteOrder::forward) std::reverse(taken.begin(), taken.end());
    const QStringList texts = ClipboardHistoryCombinedPaste::collectPasteableTexts(taken);
    const QList<QUrl> files = ClipboardHistoryCombinedPaste::collectExistingFileURLs(taken);
    if (!texts.isEmpty()) {
        const QStringList segments =
            files.isEmpty() ? texts : ClipboardHistoryCombinedPaste::combinedPasteTextSegments(taken, fileMode);
        if (segments.isEmpty()) return std::nullopt;
        const QString joined = ClipboardHistoryCombinedPaste::joinCombinedPasteSegments(segments, action.format);
        if (joined.trimmed().isEmpty()) return std::nullopt;
        return joined;
    }
    QStringList names;
    for (const QUrl& url : files)
        if (const QString name = QFileInfo(url.toLocalFile()).fileName(); !name.isEmpty()) names << name;
    if (names.isEmpty()) return std::nullopt;
    return names.join(QLatin1Char('\n'));
}
