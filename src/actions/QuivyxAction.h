#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "actions/ActionContext.h"
#include "foundation/QuivyxError.h"

struct Plugin;
struct PluginAction;

// An action's answer to "can you run on this context?": whether it can, and whether the context
// is a particularly good match (shown first).
struct ActionAvailability {
    bool isAvailable = false;
    bool isContextMatch = false;
    bool operator==(const ActionAvailability&) const = default;
};

// Every operation the toolbar, the menu bar, triggers, shortcuts and the edge launcher can run.
// Shared by the engine's registry, tasks and windows; components compare actions by identifier.
class QuivyxAction {
public:
    virtual ~QuivyxAction() = default;

    virtual QString identifier() const = 0;
    virtual QString title() const = 0;
    virtual std::optional<QString> iconName() const = 0;
    // The plug-in that provides the action; none for built-in actions.
    virtual std::shared_ptr<const Plugin> plugin() const { return nullptr; }
    virtual QString actionDescription() const = 0;
    // May throw; the engine shows an ActionFailure's reason as an error toast and discards the rest.
    virtual QCoro::Task<void> perform(ActionContext context) = 0;
    // Never throws.
    virtual QCoro::Task<ActionAvailability> isAvailable(ActionContext context) = 0;
};

using QuivyxActionPtr = std::shared_ptr<QuivyxAction>;

// What an action throws when the desktop could not do its work; `description` is the reason the
// user reads.
class ActionFailure : public QuivyxError {
public:
    explicit ActionFailure(QString reason) : QuivyxError(QStringLiteral("QuivyxAction"), 1, std::move(reason)) {}
};

// Companions, tested with dynamic_cast on an action.

// Runs to completion without suspending (the JavaScript plug-in action).
class SynchronousQuivyxAction {
public:
    virtual ~SynchronousQuivyxAction() = default;
    virtual void performSynchronously(const ActionContext& context) = 0;
};

// An action a plug-in provides.
class IsPluginAction {
public:
    virtual ~IsPluginAction() = default;
    virtual std::shared_ptr<const Plugin> pluginOfAction() const = 0;
    virtual const PluginAction& actionInfo() const = 0;
};

// A built-in action with settings of its own, which a clone holds apart under its identifier.
class BuiltInActionConfigurationCopying {
public:
    virtual ~BuiltInActionConfigurationCopying() = default;
    virtual QuivyxActionPtr makeConfiguredCopy(const QString& configurationActionIdentifier) const = 0;
};

// The availability most text actions use: any non-blank text, never a context match.
ActionAvailability defaultTextAvailability(const ActionContext& context);
