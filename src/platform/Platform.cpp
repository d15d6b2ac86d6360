#include "platform/Platform.h"

namespace {
Platform& storage()
{
    static Platform services;
    return services;
}
}  // namespace

Platform& Platform::current()
{
    return storage();
}

void Platform::install(const Platform& services)
{
    storage() = services;
}
