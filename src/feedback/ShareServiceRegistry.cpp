#include "feedback/ShareServiceRegistry.h"

namespace {
ShareServiceRegistry::ShareFiles& installedShareService()
{
    static ShareServiceRegistry::ShareFiles share;
    return share;
}
}  // namespace

namespace ShareServiceRegistry {
void install(ShareFiles share)
{
    installedShareService() = std::move(share);
}
bool isAvailable()
{
    return bool(installedShareService());
}
void share(const QList<QUrl>& files, QWidget* anchor)
{
    if (installedShareService()) installedShareService()(files, anchor);
}
}  // namespace ShareServiceRegistry
