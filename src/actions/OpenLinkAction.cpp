#include "actions/OpenLinkAction.h"

#include "foundation/LinkDetector.h"
#include "foundation/Localization.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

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
    if (const auto url = extractURL(context.selectedText)) {
        if (Workspace* workspace = Platform::current().workspace) workspace->openURL(*url);
    }
    co_return;
}

QCoro::Task<ActionAvailability> OpenLinkAction::isAvailable(ActionContext context)
{
    const bool found = extractURL(context.selectedText).has_value();
    co_return ActionAvailability{found, found};
}
