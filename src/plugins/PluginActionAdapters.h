#pragma once

#include <memory>

#include "actions/ActionEngine.h"
#include "actions/QuivyxAction.h"
#include "plugins/model/Plugin.h"

class PluginManager;
class PluginConfigurationManager;

// Shared by both adapters: identifier, title, icon and description from the manifest.
class PluginActionBase : public QuivyxAction, public IsPluginAction {
public:
    PluginActionBase(std::shared_ptr<const Plugin> plugin, PluginAction actionInfo);

    QString identifier() const override;
    QString title() const override;
    std::optional<QString> iconName() const override;
    std::shared_ptr<const Plugin> plugin() const override { return m_plugin; }
    QString actionDescription() const override;
    std::shared_ptr<const Plugin> pluginOfAction() const override { return m_plugin; }
    const PluginAction& actionInfo() const override { return m_actionInfo; }

protected:
    std::shared_ptr<const Plugin> m_plugin;
    PluginAction m_actionInfo;
};

// Runs the action through the plug-in's script host; answers common availability tests itself.
class JavaScriptPluginAction : public PluginActionBase, public SynchronousQuivyxAction {
public:
    JavaScriptPluginAction(std::shared_ptr<const Plugin> plugin, PluginAction actionInfo, PluginManager& manager);

    QCoro::Task<void> perform(ActionContext context) override;
    QCoro::Task<ActionAvailability> isAvailable(ActionContext context) override;
    // Hands the work to the host and returns; the host is released 30 s after it is done.
    void performSynchronously(const ActionContext& context) override;

private:
    PluginManager& m_manager;
};

// Runs a shell script the plug-in ships (with the shell-script permission). AppleScript actions
// are never available here.
class NativeScriptAction : public PluginActionBase {
public:
    using PluginActionBase::PluginActionBase;

    QCoro::Task<void> perform(ActionContext context) override;
    QCoro::Task<ActionAvailability> isAvailable(ActionContext context) override;
};

// What the action engine is given: the manager's plug-ins, the two adapters and the status.
PluginActionProvider makePluginActionProvider(PluginManager& manager, PluginConfigurationManager& configuration);
