#include "actions/ActionContentKinds.h"

#include <algorithm>

#include "actions/ClonedBuiltInAction.h"
#include "actions/PasteAction.h"
#include "actions/SendKeyboardShortcutAction.h"
#include "actions/model/BuiltInActionCloneConfig.h"
#include "actions/model/KeyboardShortcutRelayActionConfig.h"
#include "plugins/model/Plugin.h"
#include "settings/PreferencesManager.h"

namespace {
const QString translateIdentifier = QStringLiteral("com.Quivyx.actions.translate");

std::optional<PluginExtensionKind> pluginExtensionKind(const IsPluginAction& pluginAction)
{
    if (pluginAction.actionInfo().extensionKind) return pluginAction.actionInfo().extensionKind;
    if (const auto plugin = pluginAction.pluginOfAction()) return plugin->manifest.effectiveExtensionKind();
    return std::nullopt;
}
}  // namespace

bool isClipboardPasteIdentifier(const QString& identifier)
{
    return identifier.startsWith(clipboardPasteActionPrefix) && !clipboardPasteActionID(identifier).isEmpty();
}

QString clipboardPasteActionID(const QString& identifier)
{
    return identifier.mid(clipboardPasteActionPrefix.size()).trimmed();
}

std::optional<BuiltInActionCategory> categoryForAction(const QuivyxAction& action)
{
    if (action.plugin()) return std::nullopt;
    return BuiltInActionCategories::forActionIdentifier(action.identifier());
}

bool canRunWithoutSelection(const QuivyxAction& action)
{
    if (CloneRegistry::resolve(action.identifier()) == pasteActionIdentifier) return true;
    const auto category = categoryForAction(action);
    if (category == BuiltInActionCategory::file || category == BuiltInActionCategory::shortcut) return true;
    if (const auto* pluginAction = dynamic_cast<const IsPluginAction*>(&action)) {
        if (pluginExtensionKind(*pluginAction) == PluginExtensionKind::fileAction) return true;
        const auto plugin = pluginAction->pluginOfAction();
        return plugin && plugin->directOpenActionIdentifier.has_value();
    }
    return false;
}

std::optional<PluginExtensionKind> extensionKind(const QuivyxAction& action)
{
    if (const auto* pluginAction = dynamic_cast<const IsPluginAction*>(&action))
        return pluginExtensionKind(*pluginAction);
    switch (categoryForAction(action).value_or(BuiltInActionCategory::shortcut)) {
    case BuiltInActionCategory::text: return PluginExtensionKind::textAction;
    case BuiltInActionCategory::file: return PluginExtensionKind::fileAction;
    case BuiltInActionCategory::shortcut: return std::nullopt;
    }
    return std::nullopt;
}

PluginExtensionKinds supportedExtensionKinds(const QuivyxAction& action)
{
    if (const auto* clone = dynamic_cast<const ClonedBuiltInAction*>(&action))
        return supportedExtensionKinds(*clone->sourceAction());
    const QString identifier = action.identifier();
    if (isClipboardPasteIdentifier(identifier)) return {PluginExtensionKind::textAction};
    if (identifier == QLatin1String("com.Quivyx.actions.system_share"))
        return {PluginExtensionKind::textAction, PluginExtensionKind::fileAction};
    if (const auto kind = extensionKind(action)) return {*kind};
    return {};
}

bool supportsExtensionKind(const QuivyxAction& action, PluginExtensionKind kind)
{
    return supportedExtensionKinds(action).contains(kind);
}

bool acceptsExtensionKind(const QuivyxAction& action, std::optional<PluginExtensionKind> kind)
{
    if (!kind) return true;
    const auto kinds = supportedExtensionKinds(action);
    return kinds.isEmpty() || kinds.contains(*kind);
}

bool acceptsAnyExtensionKind(const QuivyxAction& action, const PluginExtensionKinds& kinds)
{
    const auto supported = supportedExtensionKinds(action);
    return supported.isEmpty() || kinds.isEmpty() || supported.intersects(kinds);
}

bool supportsContent(const QuivyxAction& action, const TextContent& content)
{
    return acceptsAnyExtensionKind(action, supportedExtensionKinds(content));
}

bool supportsContext(const QuivyxAction& action, const ActionContext& context)
{
    return acceptsAnyExtensionKind(action, context.supportedExtensionKinds());
}

BuiltInActionIconSource BuiltInActionIconSource::forAction(const QuivyxAction& action)
{
    const QString identifier = action.identifier();
    if (KeyboardShortcutRelayActionConfig::isRelayIdentifier(identifier))
        return SendKeyboardShortcutAction::iconSource(identifier, std::nullopt);
    const auto customization = PreferencesManager::shared().builtInActionIconCustomization(identifier);
    if (!customization) return {action.iconName(), std::nullopt, std::nullopt, std::nullopt};
    BuiltInActionIconSource source;
    const QString name = customization->iconName.value_or(QString()).trimmed();
    source.iconName = !name.isEmpty() ? name : action.iconName().value_or(QStringLiteral("puzzlepiece.extension"));
    source.iconType = customization->iconType.value_or(PluginIconType::sfSymbol);
    source.lottieStillFrame = customization->iconLottieStillFrame;
    source.iconScale = customization->iconScale;
    return source;
}

QList<QuivyxActionPtr> orderPinnedTranslateActionsFirst(const QList<QuivyxActionPtr>& actions,
                                                        BuiltInActionCategory category)
{
    if (category != BuiltInActionCategory::text) return actions;
    const QStringList pinned = PreferencesManager::shared().pinnedPlugins();
    QList<QuivyxActionPtr> pinnedTranslate;
    QList<QuivyxActionPtr> others;
    for (const QuivyxActionPtr& action : actions) {
        const QString identifier = action->identifier();
        if (CloneRegistry::resolve(identifier) == translateIdentifier && pinned.contains(identifier))
            pinnedTranslate << action;
        else
            others << action;
    }
    std::stable_sort(pinnedTranslate.begin(), pinnedTranslate.end(), [](const auto& a, const auto& b) {
        return a->identifier() == translateIdentifier && b->identifier() != translateIdentifier;
    });
    return pinnedTranslate + others;
}
