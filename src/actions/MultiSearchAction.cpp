#include "actions/MultiSearchAction.h"

#include "actions/DefaultApplicationOpening.h"

#include "actions/model/BuiltInActionCloneConfig.h"
#include "foundation/Localization.h"
#include "settings/PreferencesManager.h"

QString MultiSearchAction::title() const
{
    return localized("Search");
}
QString MultiSearchAction::actionDescription() const
{
    return localized("Perform search on selected text");
}

QuivyxActionPtr MultiSearchAction::makeConfiguredCopy(const QString& configurationActionIdentifier) const
{
    return std::make_shared<MultiSearchAction>(configurationActionIdentifier);
}

QList<SearchEngine> MultiSearchAction::selectedEngines(const QList<SearchEngine>& engines,
                                                       const QSet<QString>& selection)
{
    QList<SearchEngine> chosen;
    for (const SearchEngine& engine : engines)
        if (selection.contains(engine.id)) chosen << engine;
    return chosen;
}

QString MultiSearchAction::encodedQuery(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!$&'()*+,;=:/?@")));
}

QList<QUrl> MultiSearchAction::searchURLs(const QList<SearchEngine>& engines, const QString& selectedText)
{
    const QString query = encodedQuery(selectedText);
    QList<QUrl> urls;
    for (const SearchEngine& engine : engines) {
        QString filled = engine.urlTemplate;
        filled.replace(QStringLiteral("%s"), query);
        const QUrl url(filled, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty()) urls << url;
    }
    return urls;
}

QCoro::Task<void> MultiSearchAction::perform(ActionContext context)
{
    PreferencesManager& preferences = PreferencesManager::shared();
    QList<SearchEngine> engines;
    QSet<QString> selection;
    const auto clone = CloneRegistry::find(m_configurationActionIdentifier);
    const auto* configuration = clone && clone->configuration
                                    ? std::get_if<MultiSearchActionConfiguration>(&clone->configuration->payload)
                                    : nullptr;
    if (configuration) {
        engines = configuration->availableEngines;
        selection = configuration->selectedEngineIDs;
    } else {
        engines = preferences.availableSearchEngines();
        selection = preferences.selectedSearchEngineIDs();
    }
    co_await openInDefaultApplications(searchURLs(selectedEngines(engines, selection), context.selectedText));
}

QCoro::Task<ActionAvailability> MultiSearchAction::isAvailable(ActionContext context)
{
    co_return defaultTextAvailability(context);
}
