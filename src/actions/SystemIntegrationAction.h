#pragma once

#include <QUrl>

#include "actions/QuivyxAction.h"
#include "plugins/model/Plugin.h"

// A plug-in action that hands the selected text to an AppleScript working with a Shortcut of the
// user's library. AppleScript does not exist on this system, so the action is never offered and
// its run stops where the script would start (after the Shortcut check and the script's copy).
class SystemIntegrationAction : public QuivyxAction, public IsPluginAction {
public:
    static inline const QString needsUserSetupNotification = QStringLiteral("com.quivyx.needsUserSetup");

    SystemIntegrationAction(std::shared_ptr<const Plugin> plugin, PluginAction actionInfo, bool isConfigured)
        : m_plugin(std::move(plugin)), m_actionInfo(std::move(actionInfo)), m_isConfigured(isConfigured)
    {}

    QString identifier() const override;
    QString title() const override;
    std::optional<QString> iconName() const override;
    std::shared_ptr<const Plugin> plugin() const override { return m_plugin; }
    QString actionDescription() const override;
    QCoro::Task<void> perform(ActionContext context) override;
    QCoro::Task<ActionAvailability> isAvailable(ActionContext context) override;

    std::shared_ptr<const Plugin> pluginOfAction() const override { return m_plugin; }
    const PluginAction& actionInfo() const override { return m_actionInfo; }
    bool isConfigured() const { return m_isConfigured; }

    // The manifest's rule: empty text or no pattern is available; else a match anywhere is a
    // context match. The pattern runs with a bound on backtracking.
    static ActionAvailability ruleAvailability(const PluginAction& action, const QString& selectedText);
    // Whether the user's Shortcut of that name is installed: an executable file of exactly that
    // name in the Shortcuts folder (a name that is not one path component never is).
    static bool checkShortcutInstalled(const QString& name);
    // Copies one package entry to `fileName` inside `folder`; the name must be one path component
    // and the file is created without following links. False on any failure.
    bool installScriptFromPackage(const QString& fileName, const QString& folder) const;

private:
    std::shared_ptr<const Plugin> m_plugin;
    PluginAction m_actionInfo;
    bool m_isConfigured = false;
};
