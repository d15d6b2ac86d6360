#pragma once

#include "actions/QuivyxAction.h"

// Writes the selected text to the pasteboard as plain text.
class CopyAction : public QuivyxAction {
public:
    QString identifier() const override { return QStringLiteral("com.Quivyx.actions.copy"); }
    QString title() const override;
    std::optional<QString> iconName() const override { return QStringLiteral("doc.on.doc"); }
    QString actionDescription() const override;
    QCoro::Task<void> perform(ActionContext context) override;
    QCoro::Task<ActionAvailability> isAvailable(ActionContext context) override;
};

// Writes the selected text to the pasteboard, then has the source application cut the selection.
class CutAction : public QuivyxAction {
public:
    QString identifier() const override { return QStringLiteral("com.Quivyx.actions.cut"); }
    QString title() const override;
    std::optional<QString> iconName() const override { return QStringLiteral("scissors"); }
    QString actionDescription() const override;
    QCoro::Task<void> perform(ActionContext context) override;
    QCoro::Task<ActionAvailability> isAvailable(ActionContext context) override;
};
