#include "ui/webhost/WebHostPageWidget.h"

#include "ui/Appearance.h"
#include "ui/WebHost.h"

#include <QUuid>
#include <QWindow>

WebHostPageWidget::WebHostPageWidget(WebHost* host, QString folder, QStringList bridgeNames, QWidget* parent)
    : QWidget(parent),
      m_host(host),
      m_pageID(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_folder(std::move(folder)),
      m_bridgeNames(std::move(bridgeNames))
{
    connect(host, &WebHost::pageWindow, this, [this](const QString& pageID, quint64 windowId) {
        if (pageID == m_pageID) embed(windowId);
    });
    connect(host, &WebHost::pageMessage, this,
            [this](const QString& pageID, const QString& bridgeName, const QJsonValue& body) {
                // Only the names this page was given.
                if (pageID == m_pageID && m_bridgeNames.contains(bridgeName) && m_handlers.messageReceived)
                    m_handlers.messageReceived(bridgeName, body);
            });
    connect(host, &WebHost::pageLoaded, this, [this](const QString& pageID, bool ok) {
        if (pageID == m_pageID && m_handlers.loadFinished) m_handlers.loadFinished(ok);
    });
    connect(host, &WebHost::pageEnded, this, [this](const QString& pageID) {
        if (pageID != m_pageID) return;
        m_open = false;
        release();
        if (m_handlers.renderProcessTerminated) m_handlers.renderProcessTerminated();
    });
}

WebHostPageWidget::~WebHostPageWidget()
{
    release();
    if (m_host && m_open) m_host->tellPage(m_pageID, QStringLiteral("pageClose"), {});
}

void WebHostPageWidget::release()
{
    // The page's window is the host's: handed back unmapped before our own window (its parent
    // here) is destroyed with it.
    if (m_window) {
        m_window->hide();
        m_window->setParent(nullptr);
        delete m_window;
    }
    delete m_container;
}

void WebHostPageWidget::open()
{
    if (m_open || !m_host) return;
    m_open = true;
    m_host->openPage(m_pageID, m_folder, m_bridgeNames);
    if (!m_script.isEmpty()) m_host->tellPage(m_pageID, QStringLiteral("pageScript"), {{QStringLiteral("script"), m_script}});
}

void WebHostPageWidget::embed(quint64 windowId)
{
    release();
    m_window = QWindow::fromWinId(WId(windowId));
    m_container = QWidget::createWindowContainer(m_window, this);
    m_container->setGeometry(rect());
    m_container->show();
}

void WebHostPageWidget::setDocumentStartScript(const QString& source)
{
    m_script = source;
    if (m_open && m_host) m_host->tellPage(m_pageID, QStringLiteral("pageScript"), {{QStringLiteral("script"), source}});
}

void WebHostPageWidget::loadPage(const QString& relativePath, const QString& fragment)
{
    open();
    if (m_host)
        m_host->tellPage(m_pageID, QStringLiteral("pageLoad"),
                         {{QStringLiteral("path"), relativePath}, {QStringLiteral("fragment"), fragment}});
}

void WebHostPageWidget::evaluate(const QString& source)
{
    if (m_open && m_host) m_host->tellPage(m_pageID, QStringLiteral("pageEvaluate"), {{QStringLiteral("script"), source}});
}

void WebHostPageWidget::stop()
{
    if (m_open && m_host) m_host->tellPage(m_pageID, QStringLiteral("pageStop"), {});
}

bool WebHostPageWidget::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Type(AppearanceManager::appearanceChangeEventType()) &&
        m_handlers.effectiveAppearanceChanged)
        m_handlers.effectiveAppearanceChanged();
    return handled;
}

void WebHostPageWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_container) m_container->setGeometry(rect());
}
