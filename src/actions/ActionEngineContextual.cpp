#include <QFileInfo>
#include <QPointer>

#include <coroutine>

#include "actions/ActionEngine.h"
#include "actions/PasteAction.h"
#include "appconfig/AppConfigManager.h"
#include "plugins/model/Plugin.h"
#include "foundation/Async.h"
#include "foundation/Scheduler.h"
#include "settings/PreferencesManager.h"

namespace {
const QString cutIdentifier = QStringLiteral("com.Quivyx.actions.cut");

// The first entry with the identifier across the sections, in order.
std::optional<ActionPreference> preferenceFor(const QList<ActionSection>& sections, const QString& identifier)
{
    for (const ActionSection& section : sections)
        for (const ActionPreference& entry : section.actions)
            if (entry.id == identifier) return entry;
    return std::nullopt;
}

// The availability tests of one contextual list: all start at once; the list is made when every
// test has answered or the time limit has passed, whichever comes first. A test that answers
// later is ignored.
struct AvailabilityRound {
    int remaining = 0;
    bool finished = false;
    QHash<QString, bool> results;  // identifier -> isContextMatch
    std::coroutine_handle<> waiter;
    QThread* waiterThread = nullptr;
    Scheduler::Handle timer = 0;

    void finish()
    {
        if (finished) return;
        finished = true;
        if (timer) Scheduler::shared().cancel(std::exchange(timer, 0));
        if (auto h = std::exchange(waiter, {})) AsyncDetail::resumeOn(waiterThread, h);
    }
};

struct AvailabilityRoundAwaiter {
    AvailabilityRound* round;
    bool await_ready() const { return round->finished; }
    void await_suspend(std::coroutine_handle<> h)
    {
        round->waiter = h;
        round->waiterThread = AsyncDetail::currentThread();
    }
    void await_resume() const {}
};

QCoro::Task<void> runAvailabilityTest(std::shared_ptr<AvailabilityRound> round, QuivyxActionPtr action,
                                      ActionContext context)
{
    const QString identifier = action->identifier();
    ActionAvailability answer;
    try {
        answer = co_await action->isAvailable(std::move(context));
    } catch (...) {
        answer = {};
    }
    if (round->finished) co_return;
    if (answer.isAvailable) round->results.insert(identifier, answer.isContextMatch);
    if (--round->remaining == 0) round->finish();
}
}  // namespace

QList<QuivyxActionPtr> ActionEngine::toolbarCandidates(const QList<QuivyxActionPtr>& actions,
                                                       const std::optional<QString>& bundleID,
                                                       const std::optional<SelectionSource>& source,
                                                       const QList<QUrl>& fileURLs) const
{
    PreferencesManager& preferences = PreferencesManager::shared();
    const QList<ActionSection> sections = preferences.actionSections();
    const QStringList disabledPlugins = preferences.disabledPlugins();
    AppConfigManager& appConfigs = AppConfigManager::shared();

    QList<QuivyxActionPtr> passed;
    for (const QuivyxActionPtr& action : actions) {
        const QString identifier = action->identifier();
        if (isClipboardPasteIdentifier(identifier)) {
            const auto paste = appConfigs.combinedPasteAction(clipboardPasteActionID(identifier), bundleID);
            if (paste && paste->isEnabled) passed << action;
            continue;
        }
        if (!preferenceFor(sections, identifier).value_or(ActionPreference{identifier, true, true}).isEnabled) continue;
        if (const auto* pluginAction = dynamic_cast<const IsPluginAction*>(action.get())) {
            const auto plugin = pluginAction->pluginOfAction();
            if (plugin && disabledPlugins.contains(plugin->id())) continue;
        }
        passed << action;
    }

    if (source == SelectionSource::ocr) return ocrToolbarActions(passed);
    if (const auto configured = configuredToolbarActionIDs(bundleID, fileURLs))
        return orderedByIdentifiers(passed, *configured);
    QList<QuivyxActionPtr> visible;
    for (const QuivyxActionPtr& action : passed) {
        const QString identifier = action->identifier();
        if (isClipboardPasteIdentifier(identifier) ||
            preferenceFor(sections, identifier).value_or(ActionPreference{identifier, true, true}).isToolbarVisible)
            visible << action;
    }
    return pasteActionsLast(visible);
}

std::optional<QStringList> ActionEngine::configuredToolbarActionIDs(const std::optional<QString>& bundleID,
                                                                    const QList<QUrl>& fileURLs) const
{
    const FileExtensionToolbarActionsSettings settings =
        PreferencesManager::shared().fileExtensionToolbarActionsSettings();
    for (const QUrl& url : fileURLs)
        if (const auto rule = settings.matchingRule(url)) return rule->actionIDs;
    AppConfigManager& appConfigs = AppConfigManager::shared();
    if (bundleID && !bundleID->isEmpty()) {
        const auto resolution = appConfigs.resolveTriggerConfiguration(bundleID);
        const AppConfig& config = resolution ? resolution->config : appConfigs.globalConfig;
        if (config.toolbar.actionIDs) return config.toolbar.actionIDs;
    }
    return appConfigs.globalConfig.toolbar.actionIDs;
}

QList<QuivyxActionPtr> ActionEngine::orderedByIdentifiers(const QList<QuivyxActionPtr>& actions,
                                                          const QStringList& identifiers)
{
    QHash<QString, QuivyxActionPtr> byIdentifier;
    for (const QuivyxActionPtr& action : actions)
        if (!byIdentifier.contains(action->identifier())) byIdentifier.insert(action->identifier(), action);
    QList<QuivyxActionPtr> ordered;
    for (const QString& identifier : identifiers)
        if (const QuivyxActionPtr action = byIdentifier.value(identifier)) ordered << action;
    return ordered;
}

QList<QuivyxActionPtr> ActionEngine::pasteActionsLast(const QList<QuivyxActionPtr>& actions)
{
    QList<QuivyxActionPtr> others, pastes;
    for (const QuivyxActionPtr& action : actions)
        (isClipboardPasteIdentifier(action->identifier()) ? pastes : others) << action;
    return others + pastes;
}

QList<QuivyxActionPtr> ActionEngine::ocrToolbarActions(const QList<QuivyxActionPtr>& actions) const
{
    if (const auto identifiers = PreferencesManager::shared().ocrToolbarActionIDs())
        return orderedByIdentifiers(actions, *identifiers);
    return actions;
}

QList<QUrl> ActionEngine::contentFileURLs(const TextContent& selection)
{
    QList<QUrl> urls = selection.selectedFileURLs + selection.selectedRemoteFileURLs;
    if (!urls.isEmpty()) return urls;
    for (const SelectedFileContext& file : SelectionFileDetection::detectLocalFileURLs(selection.text))
        urls << QUrl::fromLocalFile(file.path);
    urls << SelectionFileDetection::detectRemoteURLs(selection.text, true);
    return urls;
}

QCoro::Task<QList<QuivyxActionPtr>> ActionEngine::contextualActions(TextContent selection)
{
    const PluginExtensionKinds offered = supportedExtensionKinds(selection);
    QList<QuivyxActionPtr> candidates;
    for (const QuivyxActionPtr& action :
         toolbarCandidates(allActionsInOrder(), selection.bundleID, selection.source, contentFileURLs(selection)))
        if (acceptsAnyExtensionKind(*action, offered)) candidates << action;

    if (selection.hasPendingOCRSelection()) {
        const bool text = selection.pendingOCRResponseKinds.contains(OCRTriggerResponseKind::recognizedText);
        const bool image = selection.pendingOCRResponseKinds.contains(OCRTriggerResponseKind::capturedImageFile);
        QList<QuivyxActionPtr> pending;
        for (const QuivyxActionPtr& action : candidates) {
            const QString identifier = action->identifier();
            if (identifier == cutIdentifier || identifier == pasteActionIdentifier) continue;
            const PluginExtensionKinds kinds = supportedExtensionKinds(*action);
            if (kinds.isEmpty() || (kinds.contains(PluginExtensionKind::textAction) && text) ||
                (kinds.contains(PluginExtensionKind::fileAction) && image))
                pending << action;
        }
        co_return pending;
    }

    const ActionContext context = ActionContext::make(selection);
    auto round = std::make_shared<AvailabilityRound>();
    round->remaining = int(candidates.size());
    if (round->remaining == 0) co_return QList<QuivyxActionPtr>{};
    round->timer = Scheduler::shared().after(fromSeconds(availabilityTimeout), [weak = std::weak_ptr<AvailabilityRound>(round)] {
        if (auto r = weak.lock()) {
            r->timer = 0;
            r->finish();
        }
    });
    for (const QuivyxActionPtr& action : candidates) runAvailabilityTest(round, action, context);
    co_await AvailabilityRoundAwaiter{round.get()};

    QList<QuivyxActionPtr> matches, others;
    for (const QuivyxActionPtr& action : candidates) {
        const auto it = round->results.constFind(action->identifier());
        if (it == round->results.constEnd()) continue;
        (it.value() ? matches : others) << action;
    }
    co_return matches + others;
}

QSet<OCRTriggerResponseKind> ActionEngine::ocrResponseKinds() const
{
    QSet<OCRTriggerResponseKind> kinds{OCRTriggerResponseKind::recognizedText};
    for (const QuivyxActionPtr& action : toolbarCandidates(allActionsInOrder(), std::nullopt, SelectionSource::ocr, {}))
        if (supportsExtensionKind(*action, PluginExtensionKind::fileAction))
            kinds.insert(OCRTriggerResponseKind::capturedImageFile);
    return kinds;
}

QList<QuivyxActionPtr> ActionEngine::fileDragActions(const std::optional<QString>& bundleID) const
{
    QList<QuivyxActionPtr> actions;
    for (const QuivyxActionPtr& action :
         toolbarCandidates(allActionsInOrder(), bundleID, SelectionSource::fileDrag, {}))
        if (supportsExtensionKind(*action, PluginExtensionKind::fileAction)) actions << action;
    return actions;
}

QList<QuivyxActionPtr> ActionEngine::quickPasteToolbarActions(const std::optional<QString>& bundleID) const
{
    QuivyxActionPtr paste;
    if (PreferencesManager::shared().isActionEnabled(pasteActionIdentifier)) {
        for (const QuivyxActionPtr& action : builtInActions)
            if (action->identifier() == pasteActionIdentifier) {
                paste = action;
                break;
            }
        if (!paste) paste = std::make_shared<PasteAction>();
    }
    const QStringList order = configuredToolbarActionIDs(bundleID, {}).value_or(QStringList{});
    QList<QuivyxActionPtr> pastes;
    if (m_clipboardPasteFactory) {
        for (const ClipboardHistoryCombinedPasteAction& record :
             AppConfigManager::shared().combinedPasteActions(bundleID))
            if (record.isEnabled)
                if (QuivyxActionPtr action = m_clipboardPasteFactory(record)) pastes << action;
    }
    QList<QuivyxActionPtr> arranged = orderedByIdentifiers(pastes, order);
    QList<QuivyxActionPtr> result;
    if (paste) result << paste;
    result << (arranged.isEmpty() ? pastes : arranged);
    return result;
}
