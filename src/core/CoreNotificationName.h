#pragma once

#include <QString>

namespace QuivyxCore {

// Notification names the module offers its hosts. The module itself posts and observes none.
namespace CoreNotificationName {
const QString& pluginsDidChange();                 // "com.Quivyx.pluginsDidChange"
const QString& pluginSortOrderDidChange();         // "com.Quivyx.pluginSortOrderDidChange"
const QString& builtInActionSortOrderDidChange();  // "com.Quivyx.builtInActionSortOrderDidChange"
const QString& toolbarLayoutDidChange();           // "com.tarnel.notification.toolbarLayoutDidChange"
const QString& showPluginInstallNotification();    // "com.Quivyx.showPluginInstallNotification"
}  // namespace CoreNotificationName

}  // namespace QuivyxCore
