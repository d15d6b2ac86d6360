#pragma once

#include "ui/WebHost.h"
#include "ui/WebModule.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>




// One of our own pages shown by the web host process: the page's native window, made there, is
// embedded here, so the window around it stays the shell's. The page is made on its first load
// and again after the host failed (its end is reported as the renderer's). Main thread.
class WebHostPageWidget : public QWidget, public LocalPageWidget {
    Q_OBJECT

public:
    WebHostPageWidget(WebHost* host, QString folder, QStringList bridgeNames, QWidget* parent = nullptr);
    ~WebHostPageWidget() override;

    QWidget* widget() override { return this; }
    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    void setDocumentStartScript(const QString& source) override;
    void loadPage(const QString& relativePath, const QString& fragment = QString()) override;
    void evaluate(const QString& source) override;
    void stop() override;

    const QString& pageID() const { return m_pageID; }
    // The embedded window of the page, once the host made it (tests).
    QWindow* pageWindow() const { return m_window; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void open();
    void embed(quint64 windowId);
    void release();

    QPointer<WebHost> m_host;
    QString m_pageID;
    QString m_folder;
    QStringList m_bridgeNames;
    QString m_script;
    bool m_open = false;
    Handlers m_handlers;
    QPointer<QWindow> m_window;
    QPointer<QWidget> m_container;
};
