#pragma once

#include <QHash>

#include <functional>
#include <mutex>

#include "actions/QuivyxAction.h"

// The work of a built-in action that belongs to a later subsystem (translation, file and share,
// image and video actions). The subsystem registers it under the action's identifier when it
// starts; each call gets the configuration identifier (the action's own, or a clone's).
struct BuiltInActionPerformer {
    std::function<QCoro::Task<void>(QString configurationActionIdentifier, ActionContext context)> perform;
    std::function<QCoro::Task<ActionAvailability>(QString configurationActionIdentifier, ActionContext context)>
        isAvailable;
};

namespace BuiltInActionPerformers {
void registerPerformer(const QString& actionIdentifier, BuiltInActionPerformer performer);
void unregisterPerformer(const QString& actionIdentifier);
std::optional<BuiltInActionPerformer> performer(const QString& actionIdentifier);
}  // namespace BuiltInActionPerformers

// A built-in action known by identifier, title, icon and content kind from the start, whose work
// is registered later. Until then it is never available, so no toolbar shows a dead button, and
// performing it does nothing.
class DelegatedBuiltInAction : public QuivyxAction, public BuiltInActionConfigurationCopying {
public:
    struct Descriptor {
        QString identifier;
        const char* title;
        const char* iconName;
        const char* description;
        bool configurable = false;
    };

    DelegatedBuiltInAction(Descriptor descriptor, QString configurationActionIdentifier)
        : m_descriptor(std::move(descriptor)), m_configurationActionIdentifier(std::move(configurationActionIdentifier))
    {}
    explicit DelegatedBuiltInAction(Descriptor descriptor) : DelegatedBuiltInAction(descriptor, descriptor.identifier)
    {}

    bool isConfigurable() const { return m_descriptor.configurable; }
    const QString& configurationActionIdentifier() const { return m_configurationActionIdentifier; }

    QString identifier() const override { return m_descriptor.identifier; }
    QString title() const override;
    std::optional<QString> iconName() const override { return QString::fromLatin1(m_descriptor.iconName); }
    QString actionDescription() const override;
    QCoro::Task<void> perform(ActionContext context) override;
    QCoro::Task<ActionAvailability> isAvailable(ActionContext context) override;
    // Only the configurable ones copy; the others answer with themselves as they are.
    QuivyxActionPtr makeConfiguredCopy(const QString& configurationActionIdentifier) const override;

private:
    Descriptor m_descriptor;
    QString m_configurationActionIdentifier;
};
