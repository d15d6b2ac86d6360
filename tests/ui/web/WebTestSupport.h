#pragma once

#include "TestPatience.h"

#include "ui/web/LocalPageView.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>

// Runs the event loop until the condition holds; false when it never did (a failure deadline,
// not a measured time).
// The default waits for the web engine's own processes, which a loaded machine starts and runs
// slowly (a guide click took over 20 s to come back under full load).
inline bool webWaitUntil(const std::function<bool()>& condition, int failAfterMs = 60000)
{
    QDeadlineTimer deadline(qint64(failAfterMs * testPatience));
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A script's result in the page's main world.
inline QVariant webEvaluate(QWebEnginePage* page, const QString& source)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(source, QWebEngineScript::MainWorld, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    webWaitUntil([&] { return done; });
    return result;
}

// Loads a page of the view and waits for the load to end; its success.
inline bool webLoad(LocalPageView& view, const QString& relativePath, const QString& fragment = QString())
{
    bool finished = false, ok = false;
    auto connection = QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool success) {
        finished = true;
        ok = success;
    });
    view.loadPage(relativePath, fragment);
    webWaitUntil([&] { return finished; });
    QObject::disconnect(connection);
    return ok;
}
