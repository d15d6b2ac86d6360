#pragma once

#include <QUrl>

#include "actions/QuivyxAction.h"

// Opens the web address found in the selected text.
class OpenLinkAction : public QuivyxAction {
public:
    QString identifier() const override { return QStringLiteral("com.Quivyx.actions.openlink"); }
    QString title() const override;
    std::optional<QString> iconName() const override { return QStringLiteral("link"); }
    QString actionDescription() const override;
    // The whole trimmed text when it is a URL with a scheme and a host, else the first link in it.
    static std::optional<QUrl> extractURL(const QString& text);
    QCoro::Task<void> perform(ActionContext context) override;
    QCoro::Task<ActionAvailability> isAvailable(ActionContext context) override;
};
