#include "actions/ActionEngine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

#include "actions/ClonedBuiltInAction.h"
#include "actions/CopyAction.h"
#include "actions/DelegatedBuiltInAction.h"
#include "actions/MultiSearchAction.h"
#include "actions/OpenLinkAction.h"
#include "actions/PasteAction.h"
#include "actions/SendKeyboardShortcutAction.h"
#include "actions/SystemIntegrationAction.h"
#include "actions/model/BuiltInActionCloneConfig.h"
#include "appconfig/AppConfigManager.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Queues.h"
#include "plugins/model/Plugin.h"
#include "settings/PreferencesManager.h"

namespace {
const QString builtInSectionTitle = QStringLiteral("Built-in");
const QString pluginsSectionTitle = QStringLiteral("Plugins");

QList<DelegatedBuiltInAction::Descriptor> delegatedDescriptors()
{
    auto id = [](const char* name) { return QStringLiteral("com.Quivyx.actions.") + QLatin1String(name); };
    return {
        {id("install_extension_from_text"), "Install Extension", "puzzlepiece.extension",
         "Install an extension from the selected source", false},
        {id("show_in_finder"), "Show in Files", "folder", "Show the selected files in Files", false},
        {id("copy_file_path"), "Copy Path", "doc.text", "Copy the paths of the selected files", false},
        {id("install_extension_from_file"), "Install Extension", "puzzlepiece.extension",
         "Install an extension from the selected file", false},
        {id("system_share"), "Share", "square.and.arrow.up", "Share the selection", false},
        {id("airdrop"), "AirDrop", "dot.radiowaves.left.and.right", "Send the selected files with AirDrop", false},
        {id("download_file"), "Download", "arrow.down.circle", "Download the selected files", true},
        {id("open_file_with_app"), "Open With", "arrow.up.forward.app", "Open the selected files with an application",
         true},
        {id("compress_image"), "Compress Image", "photo", "Compress the selected images", true},
        {id("convert_image_format"), "Convert Image", "photo.on.rectangle",
         "Convert the selected images to another format", true},
        {id("remove_image_background"), "Remove Background", "person.crop.rectangle",
         "Remove the background of the selected images", false},
        {id("compress_video"), "Compress Video", "video", "Compress the selected videos", true},
        {id("translate"), "Translate", "character.bubble", "Translate selected text", true},
    };
}

QStringList readPluginOrder()
{
    QFile file(sharedPluginOrderFileURL().toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray()) return {};
    QStringList order;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString()) return {};
        order << value.toString();
    }
    return order;
}
}  // namespace

ActionEngine& ActionEngine::shared()
{
    static ActionEngine* engine = new ActionEngine;
    return *engine;
}

ActionEngine::ActionEngine()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const char* name : {"com.Quivyx.pluginsDidChange", "com.Quivyx.keyboardShortcutRelayDidChange",
                             "com.Quivyx.triggerSettingsDidChange", "com.Quivyx.appConfigDidChange"})
        m_observers << center.addObserver(QString::fromLatin1(name), [this](const Notification&) { handleChange(); });
}

ActionEngine::~ActionEngine()
{
    for (quint64 token : m_observers) NotificationCenter::defaultCenter().removeObserver(token);
}

void ActionEngine::handleChange()
{
    // One reload on the main queue for any number of changes in a row. Never at once: a store
    // posts from inside its own work (the per-application store even while it is being made),
    // and the reload reads those stores again.
    if (m_reloadPending) return;
    m_reloadPending = true;
    MainQueue::async([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.expired()) return;
        m_reloadPending = false;
        reloadActions();
    });
}

QList<QuivyxActionPtr> ActionEngine::makeBuiltInActions()
{
    const auto delegated = delegatedDescriptors();
    auto make = [&](int index) -> QuivyxActionPtr {
        return std::make_shared<DelegatedBuiltInAction>(delegated[index]);
    };
    return {
        std::make_shared<CutAction>(),
        std::make_shared<CopyAction>(),
        std::make_shared<PasteAction>(),
        make(0),
        std::make_shared<MultiSearchAction>(),
        make(1),
        make(2),
        make(3),
        make(4),
        make(5),
        make(6),
        make(7),
        make(8),
        make(9),
        make(10),
        make(11),
        std::make_shared<OpenLinkAction>(),
        make(12),
    };
}

void ActionEngine::setPluginActionProvider(std::optional<PluginActionProvider> provider)
{
    m_pluginProvider = std::move(provider);
}

void ActionEngine::setClipboardPasteActionFactory(
    std::function<QuivyxActionPtr(const ClipboardHistoryCombinedPasteAction&)> factory)
{
    m_clipboardPasteFactory = std::move(factory);
}

void ActionEngine::setPendingOCRContentResolver(PendingOCRContentResolver* resolver)
{
    m_ocrResolver = resolver;
}
void ActionEngine::setDownloader(RemoteResourceDownloading* downloader)
{
    m_downloader = downloader;
}

QList<std::shared_ptr<const Plugin>> ActionEngine::loadedPlugins() const
{
    if (!m_pluginProvider || !m_pluginProvider->plugins) return {};
    return m_pluginProvider->plugins();
}

QList<std::shared_ptr<ClonedBuiltInAction>> ActionEngine::cloneActions() const
{
    QHash<QString, QuivyxActionPtr> byIdentifier;
    for (const QuivyxActionPtr& action : builtInActions)
        if (!byIdentifier.contains(action->identifier())) byIdentifier.insert(action->identifier(), action);
    QList<std::shared_ptr<ClonedBuiltInAction>> clones;
    for (const BuiltInActionCloneConfig& record : PreferencesManager::shared().builtInActionClones()) {
        const QuivyxActionPtr source = byIdentifier.value(CloneRegistry::resolve(record.sourceActionIdentifier));
        if (!source) continue;
        const auto category = categoryForAction(*source);
        if (category != BuiltInActionCategory::text && category != BuiltInActionCategory::file) continue;
        QuivyxActionPtr worker = source;
        if (const auto* copying = dynamic_cast<const BuiltInActionConfigurationCopying*>(source.get()))
            worker = copying->makeConfiguredCopy(record.actionIdentifier());
        clones << std::make_shared<ClonedBuiltInAction>(record, worker);
    }
    return clones;
}

QList<std::shared_ptr<SendKeyboardShortcutAction>> ActionEngine::keyboardShortcutRelayActions() const
{
    QList<std::shared_ptr<SendKeyboardShortcutAction>> relays;
    for (const KeyboardShortcutRelayActionConfig& config : PreferencesManager::shared().keyboardShortcutRelayActions())
        relays << std::make_shared<SendKeyboardShortcutAction>(config);
    return relays;
}

QList<QuivyxActionPtr> ActionEngine::clipboardPasteActions() const
{
    // The clipboard subsystem brings the paste action objects; until it does there are none.
    if (!m_clipboardPasteFactory) return {};
    QList<QuivyxActionPtr> actions;
    for (const ClipboardHistoryCombinedPasteAction& paste : AppConfigManager::shared().allCombinedPasteActions())
        if (QuivyxActionPtr action = m_clipboardPasteFactory(paste)) actions << action;
    return actions;
}

QList<QuivyxActionPtr> ActionEngine::baseList() const
{
    QList<QuivyxActionPtr> list = builtInActions;
    for (const auto& clone : cloneActions()) list << clone;
    for (const auto& relay : keyboardShortcutRelayActions()) list << relay;
    list << clipboardPasteActions();
    return list;
}

QList<QuivyxActionPtr> ActionEngine::nonPasteActions() const
{
    QList<QuivyxActionPtr> list;
    for (const QuivyxActionPtr& action : baseList())
        if (!isClipboardPasteIdentifier(action->identifier())) list << action;
    return list;
}

void ActionEngine::reloadActions()
{
    m_actions.clear();
    m_registrationOrder.clear();
    auto store = [this](const QuivyxActionPtr& action) {
        if (!action) return;
        const QString identifier = action->identifier();
        if (!m_actions.contains(identifier)) m_registrationOrder << identifier;
        m_actions.insert(identifier, action);
    };
    for (const QuivyxActionPtr& action : baseList()) store(action);

    const QList<std::shared_ptr<const Plugin>> plugins = loadedPlugins();
    for (const auto& plugin : plugins) {
        for (const PluginAction& info : plugin->manifest.actions) {
            QuivyxActionPtr action;
            if (info.appleScriptFile && info.requiredShortcut) {
                const bool configured = m_pluginProvider->isConfigured && m_pluginProvider->isConfigured(plugin->id());
                action = std::make_shared<SystemIntegrationAction>(plugin, info, configured);
            } else if (info.script) {
                if (m_pluginProvider->makeJavaScriptAction)
                    action = m_pluginProvider->makeJavaScriptAction(plugin, info);
            } else if (info.appleScriptFile || info.shellScriptFile) {
                if (m_pluginProvider->makeNativeScriptAction)
                    action = m_pluginProvider->makeNativeScriptAction(plugin, info);
            }
            store(action);
        }
        for (const PluginShareTarget& target : plugin->manifest.shareTargets.value_or(QList<PluginShareTarget>{})) {
            if (!m_pluginProvider->makeShareAction) break;
            PluginAction info;
            info.title = target.name;
            info.icon = target.icon ? target.icon : plugin->manifest.icon;
            if (!info.icon) info.icon = QStringLiteral("square.and.arrow.up");
            info.description =
                target.description ? target.description : std::make_optional(plugin->manifest.description);
            info.supportedFileExtensions = target.supportedFileExtensions;
            if (target.extensionKind) {
                info.extensionKind = target.extensionKind;
            } else {
                const auto kinds = target.supportedContentKinds();
                if (kinds.contains(PluginShareContentKind::file) || kinds.contains(PluginShareContentKind::image))
                    info.extensionKind = PluginExtensionKind::fileAction;
                else if (kinds.contains(PluginShareContentKind::text) || kinds.contains(PluginShareContentKind::url))
                    info.extensionKind = PluginExtensionKind::textAction;
                else
                    info.extensionKind = plugin->manifest.effectiveExtensionKind();
            }
            QuivyxActionPtr share = m_pluginProvider->makeShareAction(plugin, info, target);
            if (!share) continue;
            const QString identifier = plugin->id() + QStringLiteral(".share.") + target.id;
            if (!m_actions.contains(identifier)) m_registrationOrder << identifier;
            m_actions.insert(identifier, share);
        }
    }
    syncActionSections();
    syncSortOrders();
}

void ActionEngine::syncActionSections()
{
    PreferencesManager& preferences = PreferencesManager::shared();
    QList<ActionSection> sections = preferences.actionSections();
    QSet<QString> listed;
    for (const ActionSection& section : sections)
        for (const ActionPreference& entry : section.actions) listed.insert(entry.id);
    auto hasTitle = [&](const QString& title) {
        return std::any_of(sections.begin(), sections.end(), [&](const ActionSection& s) { return s.title == title; });
    };
    if (!hasTitle(builtInSectionTitle)) sections.prepend(ActionSection{builtInSectionTitle, {}});
    if (!hasTitle(pluginsSectionTitle)) sections.append(ActionSection{pluginsSectionTitle, {}});

    QSet<QString> builtInIdentifiers;
    for (const QuivyxActionPtr& action : nonPasteActions()) builtInIdentifiers.insert(action->identifier());

    QStringList added;
    for (const QString& identifier : m_registrationOrder) {
        if (isClipboardPasteIdentifier(identifier) || listed.contains(identifier)) continue;
        const QString title = builtInIdentifiers.contains(identifier) ? builtInSectionTitle : pluginsSectionTitle;
        for (ActionSection& section : sections) {
            if (section.title == title) {
                section.actions.append(ActionPreference{identifier, true, true});
                break;
            }
        }
        listed.insert(identifier);
        added << identifier;
    }
    if (!added.isEmpty()) preferences.setActionSections(sections);
    added.sort();
    AppConfigManager::shared().updateToolbarActionsEverywhere(added, {});
}

void ActionEngine::syncSortOrders()
{
    PreferencesManager& preferences = PreferencesManager::shared();
    const QList<QuivyxActionPtr> nonPaste = nonPasteActions();
    for (BuiltInActionCategory category :
         {BuiltInActionCategory::text, BuiltInActionCategory::file, BuiltInActionCategory::shortcut}) {
        QStringList identifiers;
        for (const QuivyxActionPtr& action : nonPaste)
            if (categoryForAction(*action) == category) identifiers << action->identifier();
        const QStringList saved = preferences.builtInActionSortOrderOfCategory(category);
        QStringList order;
        for (const QString& identifier : saved)
            if (identifiers.contains(identifier)) order << identifier;
        for (const QString& identifier : identifiers)
            if (!order.contains(identifier)) order << identifier;
        if (order != saved) preferences.setBuiltInActionSortOrderOfCategory(order, category, false);
    }

    const QStringList saved = readPluginOrder();
    QStringList loaded;
    for (const auto& plugin : loadedPlugins()) loaded << plugin->id();
    QStringList order;
    for (const QString& identifier : saved)
        if (loaded.contains(identifier)) order << identifier;
    for (const QString& identifier : loaded)
        if (!order.contains(identifier)) order << identifier;
    if (order != saved && !order.isEmpty()) PreferencesManager::savePluginOrder(order, false);
}

QList<QuivyxActionPtr> ActionEngine::allActionsInOrder() const
{
    const QList<QuivyxActionPtr> base = baseList();
    QHash<QString, QuivyxActionPtr> byIdentifier;
    for (const QuivyxActionPtr& action : base)
        if (!byIdentifier.contains(action->identifier())) byIdentifier.insert(action->identifier(), action);
    QList<QuivyxActionPtr> result;
    QSet<QString> arranged;
    for (const QString& identifier : PreferencesManager::shared().builtInActionSortOrder()) {
        if (arranged.contains(identifier)) continue;
        if (const QuivyxActionPtr action = byIdentifier.value(identifier)) {
            result << action;
            arranged.insert(identifier);
        }
    }
    for (const QuivyxActionPtr& action : base)
        if (!arranged.contains(action->identifier())) result << action;
    for (const auto& plugin : loadedPlugins()) {
        for (const QString& identifier : m_registrationOrder) {
            const QuivyxActionPtr action = m_actions.value(identifier);
            const auto* pluginAction = dynamic_cast<const IsPluginAction*>(action.get());
            if (pluginAction && pluginAction->pluginOfAction() && pluginAction->pluginOfAction()->id() == plugin->id())
                result << action;
        }
    }
    return result;
}

bool ActionEngine::isPluginDisabled(const QuivyxAction& action) const
{
    const auto* pluginAction = dynamic_cast<const IsPluginAction*>(&action);
    if (!pluginAction || !pluginAction->pluginOfAction()) return false;
    return PreferencesManager::shared().disabledPlugins().contains(pluginAction->pluginOfAction()->id());
}
