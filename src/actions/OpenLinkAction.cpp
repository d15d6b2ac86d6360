#include "actions/OpenLinkAction.h"

#include "actions/DefaultApplicationOpening.h"

#include "foundation/LinkDetector.h"
#include "foundation/Localization.h"

QString OpenLinkAction::title() const
{
    return localized("Open Link");
}
QString OpenLinkAction::actionDescription() const
{
    return localized("Open selected URL in browser");
}

std::optional<QUrl> OpenLinkAction::extractURL(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QUrl whole(trimmed, QUrl::StrictMode);
    if (!trimmed.isEmpty() && whole.isValid() && !whole.scheme().isEmpty() && !whole.host().isEmpty()) return whole;
    if (auto match = LinkDetector::firstLink(text)) return match->url;
    return std::nullopt;
}

QCoro::Task<void> OpenLinkAction::perform(ActionContext context)
{
    const std::optional<QUrl> url = extractURL(context.selectedText);
    if (!url) co_return;
    QList<QUrl> urls;
    urls << *url;
    co_await openInDefaultApplications(urls);
}

QCoro::Task<ActionAvailability> OpenLinkAction::isAvailable(ActionContext context)
{
    const bool found = extractURL(context.selectedText).has_value();
    co_return ActionAvailability{found, found};
}
