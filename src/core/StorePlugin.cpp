#include "core/StorePlugin.h"

#include <QHash>

namespace QuivyxCore {

size_t qHash(const StorePlugin& plugin, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, qHash(plugin.remote));
    return combine(seed, plugin.source.id);
}

}  // namespace QuivyxCore
