#include "actions/DelegatedBuiltInAction.h"

#include "foundation/Localization.h"

namespace BuiltInActionPerformers {
namespace {
std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}
QHash<QString, BuiltInActionPerformer>& table()
{
    static QHash<QString, BuiltInActionPerformer> performers;
    return performers;
}
}  // namespace

void registerPerformer(const QString& actionIdentifier, BuiltInActionPerformer performer)
{
    std::lock_guard guard(lock());
    table().insert(actionIdentifier, std::move(performer));
}

void unregisterPerformer(const QString& actionIdentifier)
{
    std::lock_guard guard(lock());
    table().remove(actionIdentifier);
}

std::optional<BuiltInActionPerformer> performer(const QString& actionIdentifier)
{
    std::lock_guard guard(lock());
    const auto it = table().constFind(actionIdentifier);
    if (it == table().constEnd()) return std::nullopt;
    return it.value();
}
}  // namespace BuiltInActionPerformers

QString DelegatedBuiltInAction::title() const
{
    return localized(m_descriptor.title);
}
QString DelegatedBuiltInAction::actionDescription() const
{
    return localized(m_descriptor.description);
}

QuivyxActionPtr DelegatedBuiltInAction::makeConfiguredCopy(const QString& configurationActionIdentifier) const
{
    return std::make_shared<DelegatedBuiltInAction>(
        m_descriptor, m_descriptor.configurable ? configurationActionIdentifier : m_configurationActionIdentifier);
}

QCoro::Task<void> DelegatedBuiltInAction::perform(ActionContext context)
{
    const auto performer = BuiltInActionPerformers::performer(m_descriptor.identifier);
    if (!performer || !performer->perform) co_return;
    const QString configuration = m_configurationActionIdentifier;
    co_await performer->perform(configuration, std::move(context));
}

QCoro::Task<ActionAvailability> DelegatedBuiltInAction::isAvailable(ActionContext context)
{
    const auto performer = BuiltInActionPerformers::performer(m_descriptor.identifier);
    if (!performer || !performer->isAvailable) co_return ActionAvailability{};
    const QString configuration = m_configurationActionIdentifier;
    const ActionAvailability answer = co_await performer->isAvailable(configuration, std::move(context));
    co_return answer;
}
