#pragma once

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
inline bool webWaitUntil(const std::function<bool()>& condition, int failAfterMs = 20000)
{
    QDeadlineTimer deadline(failAfterMs);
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
