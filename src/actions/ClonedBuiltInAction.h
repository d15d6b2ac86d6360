#pragma once

#include "actions/QuivyxAction.h"
#include "actions/model/BuiltInActionCloneConfig.h"

// A user's clone of a built-in action: its own identifier and name, the source's behaviour.
class ClonedBuiltInAction : public QuivyxAction {
public:
    ClonedBuiltInAction(BuiltInActionCloneConfig config, QuivyxActionPtr sourceAction)
        : m_config(std::move(config)), m_sourceAction(std::move(sourceAction))
    {}

    const BuiltInActionCloneConfig& config() const { return m_config; }
    const QuivyxActionPtr& sourceAction() const { return m_sourceAction; }

    QString identifier() const override { return m_config.actionIdentifier(); }
    QString title() const override { return m_config.displayName.trimmed(); }
    std::optional<QString> iconName() const override { return m_sourceAction->iconName(); }
    QString actionDescription() const override { return m_sourceAction->actionDescription(); }
    QCoro::Task<void> perform(ActionContext context) override;
    QCoro::Task<ActionAvailability> isAvailable(ActionContext context) override;

private:
    BuiltInActionCloneConfig m_config;
    QuivyxActionPtr m_sourceAction;
};
