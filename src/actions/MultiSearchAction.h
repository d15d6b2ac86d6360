#pragma once

#include <QList>

#include "actions/QuivyxAction.h"
#include "settings/SearchEngine.h"

// Looks the selected text up in every selected search engine at once.
class MultiSearchAction : public QuivyxAction, public BuiltInActionConfigurationCopying {
public:
    explicit MultiSearchAction(QString configurationActionIdentifier = QStringLiteral("com.Quivyx.actions.multisearch"))
        : m_configurationActionIdentifier(std::move(configurationActionIdentifier))
    {}
    const QString& configurationActionIdentifier() const { return m_configurationActionIdentifier; }

    QString identifier() const override { return QStringLiteral("com.Quivyx.actions.multisearch"); }
    QString title() const override;
    std::optional<QString> iconName() const override { return QStringLiteral("magnifyingglass"); }
    QString actionDescription() const override;
    QCoro::Task<void> perform(ActionContext context) override;
    QCoro::Task<ActionAvailability> isAvailable(ActionContext context) override;
    QuivyxActionPtr makeConfiguredCopy(const QString& configurationActionIdentifier) const override;

    // The engines of the list whose id is selected, in list order.
    static QList<SearchEngine> selectedEngines(const QList<SearchEngine>& engines, const QSet<QString>& selection);
    // The text percent-encoded for a query: letters, digits and -._~!$&'()*+,;=:/?@ stay as they
    // are ("&", "+" and "=" reach the engine unencoded, as the templates expect).
    static QString encodedQuery(const QString& text);
    // Every "%s" of the template replaced by the encoded query.
    static QList<QUrl> searchURLs(const QList<SearchEngine>& engines, const QString& selectedText);

private:
    QString m_configurationActionIdentifier;
};
