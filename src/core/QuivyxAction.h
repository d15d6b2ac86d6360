#pragma once

#include "core/ActionContext.h"
#include "core/Plugin.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <memory>

namespace QuivyxCore {

// The module's older action vocabulary, offered to hosts that still describe actions this way.
class QuivyxAction {
public:
    virtual ~QuivyxAction() = default;

    virtual QString identifier() const = 0;
    virtual QString title() const = 0;
    virtual QString iconName() const = 0;
    // The plug-in behind the action; null for a built-in action.
    virtual std::shared_ptr<Plugin> plugin() const = 0;
    virtual QString actionDescription() const = 0;
    virtual QCoro::Task<void> perform(ActionContext context) = 0;
    // Default: available for any context, at once.
    virtual QCoro::Task<bool> isAvailable(ActionContext context);
};

// An action that comes from a plug-in: its plug-in is always present.
class IsPluginAction : public QuivyxAction {
public:
    virtual const PluginAction& actionInfo() const = 0;

    // The action's own title when the manifest has several actions, else the plug-in's name,
    // both in the current language.
    QString title() const override;
};

// Tells plug-in actions from built-in ones; plug-in actions are equal by manifest identifier.
class ActionType {
public:
    static ActionType custom(std::shared_ptr<Plugin> plugin) { return ActionType(std::move(plugin)); }
    static ActionType builtIn() { return ActionType(nullptr); }

    bool isBuiltIn() const { return !m_plugin; }
    const std::shared_ptr<Plugin>& plugin() const { return m_plugin; }

    friend bool operator==(const ActionType& a, const ActionType& b)
    {
        if (a.isBuiltIn() || b.isBuiltIn()) return a.isBuiltIn() == b.isBuiltIn();
        return a.m_plugin->manifest().identifier == b.m_plugin->manifest().identifier;
    }

private:
    explicit ActionType(std::shared_ptr<Plugin> plugin) : m_plugin(std::move(plugin)) {}
    std::shared_ptr<Plugin> m_plugin;
};

}  // namespace QuivyxCore
