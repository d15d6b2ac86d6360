#include "core/QuivyxAction.h"

namespace QuivyxCore {

QCoro::Task<bool> QuivyxAction::isAvailable(ActionContext)
{
    co_return true;
}

QString IsPluginAction::title() const
{
    const auto owner = plugin();
    if (owner && owner->manifest().actions.size() > 1) return actionInfo().title.localizedValue();
    return owner ? owner->manifest().name.localizedValue() : actionInfo().title.localizedValue();
}

}  // namespace QuivyxCore
