#pragma once

#include <QList>
#include <QUrl>

#include <qcoro/qcorotask.h>

// Opens each URL in its default application, all at once, and finishes once the desktop has
// answered for each. Throws an ActionFailure with the desktop's first reason when one could not
// be opened.
QCoro::Task<void> openInDefaultApplications(QList<QUrl> urls);
