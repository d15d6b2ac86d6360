#include "plugins/web/PluginWebHostClient.h"

#include "foundation/SystemLog.h"
#include "plugins/web/PluginUIManager.h"
#include "plugins/web/PluginWebViewController.h"
#include "plugins/web/PluginWindow.h"
#include "plugins/web/PluginWindowController.h"
#include "ui/webhost/WebHostProtocol.h"
#include "ui/WebModule.h"
#include "ui/web/LocalPageProfile.h"

#include <QApplication>
#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace {

class PluginWebHostConnection : public QObject {
public:
    explicit PluginWebHostConnection(const QString& socketPath) : m_manager(nullptr)
    {
        const QByteArray idle = qgetenv("QUIVYX_WEB_HOST_IDLE_MS");
        bool ok = false;
        const int idleMs = idle.toInt(&ok);
        m_idle.setSingleShot(true);
        m_idle.setInterval(ok && idleMs >= 0 ? idleMs : PluginWebHostClient::idleLifetimeMs);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            if (m_manager.windowIDs().isEmpty() && m_pages.isEmpty()) QCoreApplication::exit(0);
        });
        PluginUIManager::Remote remote;
        remote.call = [this](const QString& windowID, const QJsonValue& body, std::function<void(PluginUIAnswer)> reply) {
            const qint64 call = ++m_calls;
            m_pending.insert(call, {windowID, std::move(reply)});
            send(QStringLiteral("call"), {{QStringLiteral("window"), windowID},
                                          {QStringLiteral("call"), double(call)},
                                          {QStringLiteral("body"), body.toObject()}});
        };
        remote.windowGone = [this](const QString& windowID) {
            for (auto it = m_pending.begin(); it != m_pending.end();)
                it = it->first == windowID ? m_pending.erase(it) : std::next(it);
            send(QStringLiteral("closed"), {{QStringLiteral("window"), windowID}});
            // Later: the manager still lists the window while it closes.
            QTimer::singleShot(0, this, [this] {
                if (m_manager.windowIDs().isEmpty() && m_pages.isEmpty()) m_idle.start();
            });
        };
        m_manager.setRemote(std::move(remote));
        // The panel is the shell's: it asks, the page gets what the user chose there.
        PluginWebViewController::setOpenPanelRunner(
            [this](const PluginWebViewController::OpenPanelRequest& request, QWidget* window) {
                return choose(request, window);
            });
        connect(&m_socket, &QLocalSocket::readyRead, this, &PluginWebHostConnection::read);
        connect(&m_socket, &QLocalSocket::disconnected, this, [] { QCoreApplication::exit(0); });
        m_socket.connectToServer(socketPath);
    }

    bool connected()
    {
        if (!m_socket.waitForConnected(10000)) return false;
        send(QStringLiteral("hello"), {{QStringLiteral("pid"), double(QCoreApplication::applicationPid())}});
        m_idle.start();
        return true;
    }

private:
    QStringList choose(const PluginWebViewController::OpenPanelRequest& request, QWidget* window)
    {
        QString windowID;
        for (const QString& id : m_manager.windowIDs()) {
            PluginWindowController* controller = m_manager.controllerForWindow(id);
            if (controller && window && controller->window() == window) windowID = id;
        }
        if (windowID.isEmpty()) return {};
        const qint64 serial = ++m_panels;
        send(QStringLiteral("choose"), {{QStringLiteral("window"), windowID},
                                        {QStringLiteral("request"), double(serial)},
                                        {QStringLiteral("multiple"), request.allowsMultipleSelection},
                                        {QStringLiteral("directories"), request.allowsDirectories}});
        QEventLoop loop;
        m_panelLoop = &loop;
        m_panelRequest = serial;
        m_chosen.clear();
        connect(&m_socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
        loop.exec();
        m_panelLoop = nullptr;
        return m_chosen;
    }

    void send(const QString& type, const QJsonObject& fields)
    {
        const QByteArray frame = WebHostProtocol::encode(type, fields);
        if (frame.size() > WebHostProtocol::maxFrameSize) return;
        m_socket.write(frame);
    }

    void read()
    {
        m_reader.append(m_socket.readAll());
        for (;;) {
            const std::optional<QJsonObject> message = m_reader.next();
            if (m_reader.error() != WebHostProtocol::FrameReader::Error::none) {
                systemLogError(QStringLiteral("Quivyx web host: the shell sent %1")
                                   .arg(WebHostProtocol::FrameReader::describe(m_reader.error())));
                QCoreApplication::exit(3);
                return;
            }
            if (!message) return;
            if (const std::optional<QString> problem = WebHostProtocol::checkFromShell(*message)) {
                systemLogError(QStringLiteral("Quivyx web host: a message was refused: %1").arg(*problem));
                continue;
            }
            handle(*message);
        }
    }

    void handle(const QJsonObject& message)
    {
        const QString type = message.value(QStringLiteral("type")).toString();
        const QString windowID = message.value(QStringLiteral("window")).toString();
        if (type == QLatin1String("ping")) {
            send(QStringLiteral("pong"), {{QStringLiteral("serial"), message.value(QStringLiteral("serial"))}});
        } else if (type == QLatin1String("display")) {
            m_idle.stop();
            const QJsonValue folder = message.value(QStringLiteral("folder"));
            m_manager.displayPage(message.value(QStringLiteral("plugin")).toString(),
                                  folder.isString() ? std::optional<QString>(folder.toString()) : std::nullopt,
                                  message.value(QStringLiteral("name")).toString(),
                                  message.value(QStringLiteral("html")).toString(),
                                  message.value(QStringLiteral("options")).toObject().toVariantMap(), windowID,
                                  message.value(QStringLiteral("context")).toObject().toVariantMap());
            // The shell's dialogs for this window are transient for it.
            if (PluginWindowController* controller = m_manager.controllerForWindow(windowID))
                if (QWidget* window = controller->window())
                    send(QStringLiteral("shown"), {{QStringLiteral("window"), windowID},
                                                   {QStringLiteral("wid"), double(window->winId())}});
        } else if (type == QLatin1String("evaluate")) {
            m_manager.postMessage(windowID, message.value(QStringLiteral("script")).toString());
        } else if (type == QLatin1String("close")) {
            m_manager.closeWindow(windowID);
        } else if (type == QLatin1String("hold")) {
            if (PluginWindowController* controller = m_manager.controllerForWindow(windowID)) {
                int& count = controller->outsideClickAutoCloseSuppressionCount;
                count = std::max(0, count + (message.value(QStringLiteral("on")).toBool() ? 1 : -1));
            }
        } else if (type == QLatin1String("answer")) {
            const auto pending = m_pending.take(qint64(message.value(QStringLiteral("call")).toDouble()));
            // Only the window that asked gets the answer.
            if (!pending.second || pending.first != windowID) return;
            PluginUIAnswer answer;
            if (message.contains(QStringLiteral("error"))) {
                answer.errorDescription = message.value(QStringLiteral("error")).toString();
            } else {
                const QJsonDocument wrapped = QJsonDocument::fromJson(
                    "[" + message.value(QStringLiteral("result")).toString().toUtf8() + "]");
                answer.result = wrapped.isArray() ? wrapped.array().at(0).toVariant() : QVariant();
            }
            pending.second(answer);
        } else if (type == QLatin1String("chosen")) {
            if (!m_panelLoop || qint64(message.value(QStringLiteral("request")).toDouble()) != m_panelRequest) return;
            m_chosen.clear();
            for (const QJsonValue& path : message.value(QStringLiteral("paths")).toArray())
                if (path.isString()) m_chosen << path.toString();
            m_panelLoop->quit();
        } else if (type.startsWith(QLatin1String("page"))) {
            handlePage(type, message);
        } else if (type == QLatin1String("warmUp")) {
            LocalPageProfile::warmUp();
        }
    }

    // Our own pages: each a frameless window the shell embeds in one of its own.
    void handlePage(const QString& type, const QJsonObject& message)
    {
        const QString pageID = message.value(QStringLiteral("page")).toString();
        if (type == QLatin1String("page")) {
            if (m_pages.contains(pageID) || !WebModule::registry().localPageWidget) return;
            QStringList bridges;
            for (const QJsonValue& name : message.value(QStringLiteral("bridges")).toArray())
                if (name.isString()) bridges << name.toString();
            LocalPageWidget* page =
                WebModule::registry().localPageWidget(message.value(QStringLiteral("folder")).toString(), bridges,
                                                      nullptr);
            if (!page) return;
            m_idle.stop();
            m_pages.insert(pageID, page);
            LocalPageWidget::Handlers handlers;
            handlers.messageReceived = [this, pageID](const QString& bridge, const QJsonValue& body) {
                send(QStringLiteral("pageMessage"),
                     {{QStringLiteral("page"), pageID}, {QStringLiteral("bridge"), bridge}, {QStringLiteral("body"), body}});
            };
            handlers.loadFinished = [this, pageID](bool ok) {
                send(QStringLiteral("pageLoaded"), {{QStringLiteral("page"), pageID}, {QStringLiteral("ok"), ok}});
            };
            handlers.renderProcessTerminated = [this, pageID] {
                send(QStringLiteral("pageEnded"), {{QStringLiteral("page"), pageID}});
            };
            page->setHandlers(std::move(handlers));
            QWidget* view = page->widget();
            // Never placed by the window manager nor seen before the shell embeds it.
            view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
            view->setGeometry(-20000, -20000, 800, 600);
            view->show();
            send(QStringLiteral("pageWindow"), {{QStringLiteral("page"), pageID}, {QStringLiteral("wid"), double(view->winId())}});
            return;
        }
        LocalPageWidget* page = m_pages.value(pageID);
        if (!page) return;
        if (type == QLatin1String("pageScript")) {
            page->setDocumentStartScript(message.value(QStringLiteral("script")).toString());
        } else if (type == QLatin1String("pageLoad")) {
            page->loadPage(message.value(QStringLiteral("path")).toString(),
                           message.value(QStringLiteral("fragment")).toString());
        } else if (type == QLatin1String("pageEvaluate")) {
            page->evaluate(message.value(QStringLiteral("script")).toString());
        } else if (type == QLatin1String("pageStop")) {
            page->stop();
        } else if (type == QLatin1String("pageClose")) {
            m_pages.remove(pageID);
            page->setHandlers({});
            page->widget()->hide();
            page->widget()->deleteLater();
            if (m_pages.isEmpty() && m_manager.windowIDs().isEmpty()) m_idle.start();
        }
    }

    PluginUIManager m_manager;
    QHash<QString, LocalPageWidget*> m_pages;
    QLocalSocket m_socket;
    WebHostProtocol::FrameReader m_reader;
    QTimer m_idle;
    qint64 m_calls = 0;
    qint64 m_panels = 0;
    qint64 m_panelRequest = 0;
    QEventLoop* m_panelLoop = nullptr;
    QStringList m_chosen;
    QHash<qint64, std::pair<QString, std::function<void(PluginUIAnswer)>>> m_pending;
};

}  // namespace

namespace PluginWebHostClient {

int run(const QString& socketPath)
{
    PluginWebHostConnection connection(socketPath);
    if (!connection.connected()) {
        systemLogError(QStringLiteral("Quivyx web host: the shell's socket does not answer"));
        return 1;
    }
    return QApplication::exec();
}

}  // namespace PluginWebHostClient
