// One press matched several action registrations: which of them run, decided on one read of the
// selection.
#include "app/AppDelegate.h"

#include "access/AccessibilityManager.h"
#include "actions/ActionContentKinds.h"
#include "actions/ActionContext.h"
#include "actions/ActionEngine.h"
#include "actions/QuivyxAction.h"
#include "platform/InputMonitor.h"
#include "platform/Platform.h"
#include "plugins/model/Plugin.h"
#include "settings/PreferencesManager.h"
#include "shortcuts/GlobalShortcutManager.h"
#include "shortcuts/model/GlobalShortcutIdentifiers.h"

#include <QPointer>

namespace {
// The kind of content the press acts on: files first, then text, then files named in the text.
std::optional<PluginExtensionKind> sharedShortcutsContentKind(const ActionContext& context)
{
    if (!context.selectedFileURLs.isEmpty() || !context.selectedRemoteFileURLs.isEmpty() ||
        !context.materializedRemoteFiles.isEmpty())
        return PluginExtensionKind::fileAction;
    if (!context.selectedText.trimmed().isEmpty()) return PluginExtensionKind::textAction;
    if (!context.selectedFileContexts().isEmpty() || !context.selectedRemoteFileContexts().isEmpty())
        return PluginExtensionKind::fileAction;
    return std::nullopt;
}
}  // namespace

std::shared_ptr<QuivyxAction> AppDelegate::actionForShortcutIdentifier(const QString& identifier)
{
    const QList<QuivyxActionPtr> actions = ActionEngine::shared().allActionsInOrder();
    for (const QuivyxActionPtr& action : actions)
        if (action && action->identifier() == identifier) return action;
    if (identifier.startsWith(GlobalShortcutIdentifiers::menuItemPrefix) ||
        identifier == GlobalShortcutIdentifiers::pause ||
        identifier == GlobalShortcutIdentifiers::clipboardHistoryShow ||
        identifier == GlobalShortcutIdentifiers::ocrTrigger)
        return nullptr;
    for (const QuivyxActionPtr& action : actions) {
        const auto* pluginAction = dynamic_cast<const IsPluginAction*>(action.get());
        if (!pluginAction) continue;
        const auto plugin = pluginAction->pluginOfAction();
        if (plugin && plugin->id() == identifier) return action;
    }
    return nullptr;
}

QCoro::Task<QStringList> AppDelegate::resolveSharedShortcutCandidates(QStringList identifiers)
{
    QList<std::pair<QString, QuivyxActionPtr>> pairs;
    for (const QString& identifier : identifiers)
        if (QuivyxActionPtr action = actionForShortcutIdentifier(identifier)) pairs.append({identifier, action});
    // Not all actions (a preference page, a basic-panel trigger): the manager runs them as they are.
    if (identifiers.size() <= 1 || pairs.size() != identifiers.size()) co_return identifiers;
    const InputMonitor* input = Platform::current().inputMonitor;
    const QPointF pointer = input ? input->mouseLocation() : QPointF();
    QList<QuivyxActionPtr> actions;
    for (const auto& pair : pairs) actions.append(pair.second);
    QPointer<AppDelegate> self(this);
    auto read = selectionForSharedShortcut(actions, pointer);
    std::optional<TextContent> content = co_await read;
    if (!self || !content) co_return QStringList();
    if (!content->screenPosition) content->screenPosition = pointer;
    const ActionContext context = ActionContext::make(*content);
    auto test = shortcutContextActionCandidates(pairs, context);
    const QList<ShortcutContextActionCandidate> candidates = co_await test;
    co_return GlobalShortcutManager::selectContextActionCandidates(candidates, sharedShortcutsContentKind(context));
}

QCoro::Task<QList<ShortcutContextActionCandidate>> AppDelegate::shortcutContextActionCandidates(
    QList<std::pair<QString, std::shared_ptr<QuivyxAction>>> pairs, ActionContext context)
{
    PreferencesManager& preferences = PreferencesManager::shared();
    const PluginExtensionKinds offered = context.supportedExtensionKinds();
    QList<ShortcutContextActionCandidate> candidates;
    // One test after another: tests may read the selection's application.
    for (const auto& [identifier, action] : pairs) {
        ShortcutContextActionCandidate candidate{identifier, extensionKind(*action), false};
        bool eligible = preferences.isActionEnabled(action->identifier());
        if (const auto* pluginAction = dynamic_cast<const IsPluginAction*>(action.get())) {
            const auto plugin = pluginAction->pluginOfAction();
            eligible = eligible && !(plugin && preferences.disabledPlugins().contains(plugin->id()));
        } else {
            eligible = eligible && preferences.isActionEnabled(identifier);
        }
        if (eligible) {
            auto test = action->isAvailable(context);
            const ActionAvailability availability = co_await test;
            const PluginExtensionKinds supported = supportedExtensionKinds(*action);
            const bool accepts = offered.isEmpty() || supported.isEmpty() || offered.intersects(supported);
            candidate.isAvailable = availability.isAvailable && accepts;
        }
        candidates.append(candidate);
    }
    co_return candidates;
}

QCoro::Task<std::optional<TextContent>> AppDelegate::selectionForSharedShortcut(
    QList<std::shared_ptr<QuivyxAction>> actions, QPointF pointer)
{
    const TextContent pasteboard = shortcutPasteboardContent(pointer);
    if (shortcutContentCarriesFiles(pasteboard)) co_return pasteboard;
    const bool acceptsFiles = std::any_of(actions.cbegin(), actions.cend(), [](const QuivyxActionPtr& action) {
        return supportsExtensionKind(*action, PluginExtensionKind::fileAction);
    });
    const bool acceptsText = std::any_of(actions.cbegin(), actions.cend(), [](const QuivyxActionPtr& action) {
        return supportsExtensionKind(*action, PluginExtensionKind::textAction);
    });
    const bool mayRunEmpty = std::any_of(actions.cbegin(), actions.cend(),
                                         [](const QuivyxActionPtr& action) { return canRunWithoutSelection(*action); });
    QPointer<AppDelegate> self(this);
    if (acceptsFiles && AccessibilityManager::shared().isTrusted()) {
        auto copy = fetchPasteboardSelection(SelectionGestureType::click(1, pointer));
        const std::optional<TextContent> copied = co_await copy;
        if (!self) co_return std::nullopt;
        if (copied && shortcutContentCarriesFiles(*copied)) co_return shortcutContentAtPoint(*copied, pointer);
    }
    if (!acceptsText) {
        if (pasteboard.hasContent()) co_return pasteboard;
        if (mayRunEmpty) co_return shortcutEmptyContent(pointer);
        co_return std::nullopt;
    }
    auto read = shortcutTextSelection(pointer);
    const std::optional<TextContent> selected = co_await read;
    if (!self) co_return std::nullopt;
    if (selected) co_return selected;
    if (!pasteboard.text.trimmed().isEmpty()) co_return pasteboard;
    if (mayRunEmpty) co_return shortcutEmptyContent(pointer);
    co_return std::nullopt;
}
