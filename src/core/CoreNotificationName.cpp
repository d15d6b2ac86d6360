#include "core/CoreNotificationName.h"

namespace QuivyxCore::CoreNotificationName {

const QString& pluginsDidChange()
{
    static const QString name = QStringLiteral("com.Quivyx.pluginsDidChange");
    return name;
}

const QString& pluginSortOrderDidChange()
{
    static const QString name = QStringLiteral("com.Quivyx.pluginSortOrderDidChange");
    return name;
}

const QString& builtInActionSortOrderDidChange()
{
    static const QString name = QStringLiteral("com.Quivyx.builtInActionSortOrderDidChange");
    return name;
}

const QString& toolbarLayoutDidChange()
{
    static const QString name = QStringLiteral("com.tarnel.notification.toolbarLayoutDidChange");
    return name;
}

const QString& showPluginInstallNotification()
{
    static const QString name = QStringLiteral("com.Quivyx.showPluginInstallNotification");
    return name;
}

}  // namespace QuivyxCore::CoreNotificationName
