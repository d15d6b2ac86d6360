// What the application delegate's own global shortcuts do: the basic-panel trigger, the shortcuts
// of built-in actions and plug-in extensions, and the feedback when the permission is missing.
#include "app/AppDelegate.h"

#include "access/AccessibilityManager.h"
#include "actions/ActionContentKinds.h"
#include "actions/ActionContext.h"
#include "actions/ActionEngine.h"
#include "actions/QuivyxAction.h"
#include "actions/model/BuiltInActionCloneConfig.h"
#include "app/PermissionGuideWindowController.h"
#include "app/model/ToolbarPresenting.h"
#include "appconfig/AppConfigManager.h"
#include "appconfig/TriggerShortcutResolutions.h"
#include "feedback/CompressionProgressWindowController.h"
#include "feedback/NotificationManager.h"
#include "feedback/model/CompressionTaskEvent.h"
#include "platform/InputMonitor.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "plugins/model/Plugin.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "shortcuts/model/GlobalShortcutIdentifiers.h"

#include <QPointer>
#include <QUuid>

namespace {
const QString handlersCut = QStringLiteral("com.Quivyx.actions.cut");
const QString handlersPaste = QStringLiteral("com.Quivyx.actions.paste");
const QString handlersRelay = QStringLiteral("com.Quivyx.actions.send_keyboard_shortcut");
const QString handlersCompressVideo = QStringLiteral("com.Quivyx.actions.compress_video");

Instant handlersUptime()
{
    return Scheduler::shared().uptime();
}

QPointF handlersPointer()
{
    const InputMonitor* input = Platform::current().inputMonitor;
    return input ? input->mouseLocation() : QPointF();
}

bool handlersTrusted()
{
    return AccessibilityManager::shared().isTrusted();
}

bool handlersSwitchesOn()
{
    PreferencesManager& preferences = PreferencesManager::shared();
    return preferences.value(Settings::isQuivyxEnabled) && preferences.value(Settings::isClipboardTriggerEnabled);
}

// Why an unavailable built-in action could not run, when the permission is the reason.
std::optional<QString> handlersAccessibilityMessage(const QString& identifier, const ActionContext& context)
{
    if (handlersTrusted()) return std::nullopt;
    const QString source = CloneRegistry::resolve(identifier);
    if (source == handlersCut && !context.canCut)
        return AppDelegate::tr("Cut shortcuts need Accessibility permission to cut the selected text.",
                               "Built-in shortcut");
    if (source == handlersPaste && !context.canPaste)
        return AppDelegate::tr("Paste shortcuts need Accessibility permission to paste into the active app.",
                               "Built-in shortcut");
    if (identifier == handlersRelay || identifier.startsWith(handlersRelay + QLatin1Char('.')))
        return AppDelegate::tr("Shortcut actions need Accessibility permission to send keys to the active app.",
                               "Built-in shortcut");
    return std::nullopt;
}
}  // namespace

AppDelegate::GestureServiceHooks& AppDelegate::gestureServiceHooks()
{
    static GestureServiceHooks hooks;
    return hooks;
}

bool AppDelegate::sharedShortcutHandlersSuppressed() const
{
    const auto& suppressed = gestureServiceHooks().shouldSuppressSharedShortcutHandlers;
    return suppressed && suppressed();
}

void AppDelegate::selectionTriggerRouteActivated()
{
    m_selectionGestureShortcutPrecedenceUntil = handlersUptime() + fromSeconds(basicPanelPrecedenceWindow);
    QPointer<AppDelegate> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) self->cancelPendingClipboardTrigger();
        },
        Qt::QueuedConnection);
}

std::optional<ShortcutRecord> AppDelegate::frontmostEnhancedBasicPanelShortcut()
{
    std::optional<QString> bundleID;
    if (Workspace* workspace = Platform::current().workspace)
        if (const auto front = workspace->frontmostApplication()) bundleID = front->bundleIdentifier;
    const BasicPanelTriggerShortcutResolution resolution =
        AppConfigManager::shared().basicPanelTriggerResolution(bundleID, handlersTrusted());
    if (!resolution.isEnhancedModeAvailable) return std::nullopt;
    const ShortcutRecord& effective = resolution.effectiveShortcut;
    // Plain Ctrl+C pressed once is the ordinary copy the copy trigger watches.
    if (effective.tapCount == 1 && effective.matchesPhysicalInput(plainCommandCShortcut())) return std::nullopt;
    return effective;
}

bool AppDelegate::basicPanelTriggerTakesPrecedence(const ShortcutRecord& pressed, const QStringList& identifiers)
{
    if (!identifiers.contains(GlobalShortcutIdentifiers::clipboardHistoryShow)) return false;
    if (std::none_of(identifiers.cbegin(), identifiers.cend(), [](const QString& identifier) {
            return identifier.startsWith(GlobalShortcutIdentifiers::basicPanelTriggerPrefix);
        }))
        return false;
    if (!m_selectionGestureShortcutPrecedenceUntil) return false;
    if (handlersUptime() > *m_selectionGestureShortcutPrecedenceUntil) {
        m_selectionGestureShortcutPrecedenceUntil.reset();
        return false;
    }
    if (!handlersSwitchesOn()) return false;
    const std::optional<ShortcutRecord> own = frontmostEnhancedBasicPanelShortcut();
    return own && own->matchesPhysicalInput(pressed);
}

QCoro::Task<void> AppDelegate::handleBasicPanelTriggerShortcut(ShortcutRecord shortcut)
{
    if (!handlersSwitchesOn() || sharedShortcutHandlersSuppressed()) co_return;
    // One registration serves every application with these keys; it acts where they are its own.
    const std::optional<ShortcutRecord> own = frontmostEnhancedBasicPanelShortcut();
    if (!own || !own->matchesPhysicalInput(shortcut)) co_return;
    m_selectionGestureShortcutPrecedenceUntil.reset();
    cancelPendingClipboardTrigger();
    const QPointF pointer = handlersPointer();
    const SelectionGestureType gesture = SelectionGestureType::click(1, pointer);
    QPointer<AppDelegate> self(this);
    auto preliminaryRead =
        m_selectionReaders.preliminary ? m_selectionReaders.preliminary(gesture) : defaultPreliminaryRead(gesture);
    const auto fetched = co_await preliminaryRead;
    if (!self) co_return;
    const FetchResult& preliminary = fetched.first;
    std::optional<TextContent> content;
    if (preliminary.kind == FetchResult::Kind::text && preliminary.content && preliminary.content->hasContent()) {
        content = preliminary.content;
    } else {
        auto finalRead = resolveFinalSelection(preliminary, gesture);
        const std::optional<TextContent> resolved = co_await finalRead;
        if (!self) co_return;
        if (resolved && resolved->hasContent()) content = resolved;
    }
    if (!content) co_return;
    m_lastShownContext = SelectionContext{gesture, preliminary, content->bundleID,
                                          content->screenPosition ? content->screenPosition : pointer};
    showToolbarFor(*content, QStringLiteral("BASICPANEL"));
}

void AppDelegate::showFeedbackToast(const QString& message)
{
    QMetaObject::invokeMethod(
        qApp,
        [message] {
            NotificationManager::shared().showToast(std::nullopt, message, NotificationManager::AlertStyle::warning,
                                                    std::nullopt, feedbackToastDuration,
                                                    NotificationPosition::topRight);
        },
        Qt::QueuedConnection);
    beep();
    const Instant now = handlersUptime();
    std::optional<Instant>& last = m_shortcutAccessibilityPromptThrottle.lastPromptDate;
    if (last && now - *last < fromSeconds(permissionGuidePromptInterval)) return;
    last = now;
    PermissionGuideWindowController::show();
}

TextContent AppDelegate::shortcutEmptyContent(QPointF point)
{
    TextContent content = shortcutPasteboardContent(point);
    content.text.clear();
    content.textRole = SelectionTextRole::automatic;
    content.selectedFileURLs.clear();
    content.selectedRemoteFileURLs.clear();
    return content;
}

bool AppDelegate::shortcutContentCarriesFiles(const TextContent& content)
{
    using namespace SelectionFileDetection;
    return !content.selectedFileURLs.isEmpty() || !filterRemoteResourceURLs(content.selectedRemoteFileURLs).isEmpty() ||
           !detectLocalFileURLs(content.text).isEmpty() || !detectRemoteURLs(content.text, true).isEmpty();
}

QCoro::Task<void> AppDelegate::performActionShortcut(std::shared_ptr<QuivyxAction> action, QString identifier)
{
    if (!action || !PreferencesManager::shared().isActionEnabled(identifier)) co_return;
    const std::optional<CompressionTaskKind> progressKind = compressionTaskKindForAction(identifier);
    const QUuid interactionID = QUuid::createUuid();
    const QPointF pointer = handlersPointer();
    QPointer<AppDelegate> self(this);
    auto read = selectionForActionShortcut(action, pointer);
    const std::optional<TextContent> content = co_await read;
    if (!self || !content) co_return;
    const ActionContext context = ActionContext::make(*content, interactionID);
    auto test = action->isAvailable(context);
    const ActionAvailability availability = co_await test;
    if (!self) co_return;
    if (!availability.isAvailable) {
        if (const std::optional<QString> message = handlersAccessibilityMessage(identifier, context))
            showFeedbackToast(*message);
        co_return;
    }
    cancelPendingClipboardTrigger();
    if (progressKind) {
        // The card is there before the action's first event.
        CompressionProgressWindowController& progress = CompressionProgressWindowController::shared();
        const CompressionTaskKind window =
            identifier == handlersCompressVideo ? CompressionTaskKind::video : CompressionTaskKind::image;
        progress.kindWindowController(window).beginPlaceholderSession(identifier, interactionID);
        progress.layoutWindows();
    }
    if (ToolbarPresenting* toolbar = ToolbarPresenting::registered()) toolbar->hide();
    auto perform = ActionEngine::shared().perform(identifier, *content, interactionID, false);
    co_await perform;
}

QCoro::Task<std::optional<TextContent>> AppDelegate::selectionForActionShortcut(std::shared_ptr<QuivyxAction> action,
                                                                                QPointF pointer)
{
    const TextContent pasteboard = shortcutPasteboardContent(pointer);
    const std::optional<BuiltInActionCategory> category = categoryForAction(*action);
    QPointer<AppDelegate> self(this);
    if (category == BuiltInActionCategory::text) {
        auto read = shortcutTextSelection(pointer);
        const std::optional<TextContent> selected = co_await read;
        if (!self) co_return std::nullopt;
        co_return selected ? selected : pasteboard;
    }
    // Files already on the clipboard (a file manager's copy) are not copied again.
    if (category != BuiltInActionCategory::file || shortcutContentCarriesFiles(pasteboard)) co_return pasteboard;
    if (!handlersTrusted()) {
        showFeedbackToast(tr("File action shortcuts need Accessibility permission to copy the selected files first.",
                             "Built-in file action shortcut"));
        co_return std::nullopt;
    }
    auto copy = fetchPasteboardSelection(SelectionGestureType::click(1, pointer));
    const std::optional<TextContent> copied = co_await copy;
    if (!self || !copied || !shortcutContentCarriesFiles(*copied)) co_return std::nullopt;
    co_return shortcutContentAtPoint(*copied, pointer);
}

QCoro::Task<void> AppDelegate::performPluginExtensionShortcut(QString pluginIdentifier)
{
    PreferencesManager& preferences = PreferencesManager::shared();
    if (preferences.disabledPlugins().contains(pluginIdentifier)) co_return;
    // A plug-in with several actions is represented by its first one.
    QuivyxActionPtr action;
    for (const QuivyxActionPtr& candidate : ActionEngine::shared().allActionsInOrder())
        if (candidate && candidate->plugin() && candidate->plugin()->id() == pluginIdentifier) {
            action = candidate;
            break;
        }
    if (!action || !preferences.isActionEnabled(action->identifier())) co_return;
    const QPointF pointer = handlersPointer();
    QPointer<AppDelegate> self(this);
    auto read = selectionForPluginExtensionShortcut(action, pointer);
    std::optional<TextContent> content = co_await read;
    if (!self || !content) co_return;
    content->screenPosition = pointer;
    content->canCut = content->canPaste = handlersTrusted();
    const ActionContext context = ActionContext::make(*content);
    const bool withoutSelection = canRunWithoutSelection(*action);
    const bool empty = context.selectedText.trimmed().isEmpty() && context.selectedFileURLs.isEmpty() &&
                       context.selectedRemoteFileURLs.isEmpty();
    if (!(withoutSelection && !supportsExtensionKind(*action, PluginExtensionKind::fileAction) && empty)) {
        auto test = action->isAvailable(context);
        const ActionAvailability availability = co_await test;
        if (!self || !availability.isAvailable) co_return;
    }
    cancelPendingClipboardTrigger();
    auto perform = ActionEngine::shared().perform(action->identifier(), *content, std::nullopt, withoutSelection);
    co_await perform;
}

QCoro::Task<std::optional<TextContent>> AppDelegate::selectionForPluginExtensionShortcut(
    std::shared_ptr<QuivyxAction> action, QPointF pointer)
{
    const TextContent pasteboard = shortcutPasteboardContent(pointer);
    const bool acceptsText = supportsExtensionKind(*action, PluginExtensionKind::textAction);
    const bool acceptsFiles = supportsExtensionKind(*action, PluginExtensionKind::fileAction);
    if (!acceptsText && !(acceptsFiles && !shortcutContentCarriesFiles(pasteboard))) co_return pasteboard;
    const std::optional<TextContent> orEmpty =
        canRunWithoutSelection(*action) ? std::optional<TextContent>(shortcutEmptyContent(pointer)) : std::nullopt;
    QPointer<AppDelegate> self(this);
    if (!handlersTrusted()) {
        if (acceptsText) {
            showFeedbackToast(
                tr("Text extension shortcuts need Accessibility permission to copy the selected text first.",
                   "Plugin shortcut"));
            co_return orEmpty;
        }
        showFeedbackToast(tr("File extension shortcuts need Accessibility permission to copy the selected files first.",
                             "Plugin shortcut"));
        co_return std::nullopt;
    }
    if (acceptsText) {
        // What the clipboard holds is no selection of the moment.
        auto read = shortcutTextSelection(pointer);
        const std::optional<TextContent> selected = co_await read;
        if (!self) co_return std::nullopt;
        co_return selected ? selected : orEmpty;
    }
    auto copy = fetchPasteboardSelection(SelectionGestureType::click(1, pointer));
    const std::optional<TextContent> copied = co_await copy;
    if (!self) co_return std::nullopt;
    if (!copied) co_return orEmpty;
    if (!shortcutContentCarriesFiles(*copied)) co_return std::nullopt;
    co_return shortcutContentAtPoint(*copied, pointer);
}
