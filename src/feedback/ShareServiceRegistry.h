#pragma once

#include <QList>
#include <QUrl>

#include <functional>

class QWidget;

// The system share action, installed by the file-and-share actions; result windows hide their
// share buttons while none is installed.
namespace ShareServiceRegistry {
using ShareFiles = std::function<void(const QList<QUrl>& files, QWidget* anchor)>;
void install(ShareFiles share);  // an empty function uninstalls
bool isAvailable();
void share(const QList<QUrl>& files, QWidget* anchor);
}  // namespace ShareServiceRegistry
