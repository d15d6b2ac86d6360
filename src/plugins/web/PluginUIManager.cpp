#include "plugins/web/PluginUIManager.h"

#include "platform/InputMonitor.h"
#include "platform/Platform.h"
#include "plugins/PluginManager.h"
#include "plugins/PluginUIContext.h"
#include "plugins/web/PluginUIContainerView.h"
#include "plugins/web/PluginWebViewController.h"
#include "plugins/web/PluginWindow.h"
#include "plugins/web/PluginWindowController.h"
#include "ui/Appearance.h"
#include "ui/KitWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QScreen>

#include <cmath>

namespace {

bool pluginUIIsNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return std::isfinite(value.toDouble());
    default: return false;
    }
}

// The screen of the focused window, else the one under the pointer, else the primary one.
QScreen* pluginUIMainScreen()
{
    if (QWidget* focused = QApplication::activeWindow())
        if (QScreen* screen = focused->screen()) return screen;
    if (InputMonitor* monitor = Platform::current().inputMonitor) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QPointF cocoa = monitor->mouseLocation();
        const QPoint point(qRound(cocoa.x()), qRound((primary ? primary->geometry().height() : 0) - cocoa.y()));
        if (QScreen* screen = QGuiApplication::screenAt(point)) return screen;
    }
    return QGuiApplication::primaryScreen();
}

void pluginUIRunOnMain(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace

namespace {
PluginUIManager* pluginUISharedManager = nullptr;
}

PluginUIManager& PluginUIManager::shared()
{
    if (!pluginUISharedManager) pluginUISharedManager = new PluginUIManager(&PluginManager::shared());
    return *pluginUISharedManager;
}

void PluginUIManager::releaseShared()
{
    delete std::exchange(pluginUISharedManager, nullptr);
}

PluginUIManager::PluginUIManager(PluginManager* pluginManager, QObject* parent)
    : QObject(parent), m_pluginManager(pluginManager)
{}

PluginUIManager::~PluginUIManager()
{
    const auto windows = m_activeWindows;
    m_activeWindows.clear();
    for (const auto& controller : windows) {
        if (!controller) continue;
        if (controller->pluginVC()) controller->pluginVC()->delegate = nullptr;
        delete controller.data();
    }
}

QVariantMap PluginUIManager::makeUIContext(const ActionContext& context)
{
    return pluginUIContext(context);
}

void PluginUIManager::displayUI(const QString& pluginID, const QString& htmlPath, const QVariantMap& options,
                                const QString& windowID, const ActionContext& context)
{
    const QVariantMap uiContext = makeUIContext(context);
    if (auto existing = windowController(pluginID)) {
        const auto& [existingID, controller] = *existing;
        // Only a mutex of the host: it may be busy waiting for this thread.
        if (m_pluginManager)
            if (const auto host = m_pluginManager->host(pluginID)) host->setUIActionContext(context, existingID);
        showAgain(controller, uiContext);
        return;
    }
    if (!m_pluginManager) return;
    const PluginPtr plugin = m_pluginManager->plugin(pluginID);
    if (!plugin) return;
    openWindow(pluginID, std::nullopt, plugin->manifest.name.localizedValue(), htmlPath, options, windowID, uiContext);
}

void PluginUIManager::displayPage(const QString& pluginID, const std::optional<QString>& folder, const QString& name,
                                  const QString& htmlPath, const QVariantMap& options, const QString& windowID,
                                  const QVariantMap& uiContext)
{
    if (PluginWindowController* controller = controllerForWindow(windowID)) {
        showAgain(controller, uiContext);
        return;
    }
    openWindow(pluginID, folder, name, htmlPath, options, windowID, uiContext);
}

void PluginUIManager::showAgain(PluginWindowController* controller, const QVariantMap& uiContext)
{
    PluginWebViewController* page = controller->pluginVC();
    if (page) {
        page->setInitialContext(uiContext);
        if (page->hasFinishedLoading()) page->injectContext(uiContext, true);
    }
    if (controller->window()) KitWindows::activate(controller->window());
}

void PluginUIManager::openWindow(const QString& pluginID, const std::optional<QString>& folder, const QString& name,
                                 const QString& htmlPath, const QVariantMap& options, const QString& windowID,
                                 const QVariantMap& uiContext)
{
    double width = pluginUIIsNumber(options.value(QStringLiteral("width")))
                       ? options.value(QStringLiteral("width")).toDouble()
                       : 400;
    double height = pluginUIIsNumber(options.value(QStringLiteral("height")))
                        ? options.value(QStringLiteral("height")).toDouble()
                        : 300;
    // The window fits on the screen, header included.
    QScreen* screen = pluginUIMainScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        width = std::clamp(width, 1.0, double(available.width()));
        height = std::clamp(height, 1.0, double(available.height() - PluginUIContainerView::headerHeight));
    }
    const QSize windowSize(qRound(width), qRound(height) + PluginUIContainerView::headerHeight);
    auto* page = new PluginWebViewController(pluginID, htmlPath, windowSize, m_pluginManager);
    if (folder) page->setPluginFolder(*folder);
    page->delegate = this;
    page->setInitialContext(uiContext);
    const QVariant titleOption = options.value(QStringLiteral("title"));
    const QString title =
        titleOption.typeId() == QMetaType::QString ? titleOption.toString() : name;
    auto* controller = new PluginWindowController(windowID, page, title, windowSize);
    page->setParent(controller);

    const QVariantMap position = options.value(QStringLiteral("position")).toMap();
    const bool placed = options.value(QStringLiteral("position")).typeId() == QMetaType::QVariantMap &&
                        position.contains(QStringLiteral("x")) && position.contains(QStringLiteral("y")) &&
                        std::all_of(position.cbegin(), position.cend(), pluginUIIsNumber);
    PluginWindow* window = controller->window();
    if (placed) {
        const double screenHeight = screen ? screen->geometry().height() : 0;
        const double x = position.value(QStringLiteral("x")).toDouble();
        const double y = position.value(QStringLiteral("y")).toDouble();
        KitWindows::setFrameOriginFromCocoa(window, x, screenHeight - y - qRound(height));
    } else if (screen) {
        const QRect available = screen->availableGeometry();
        window->move(available.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    if (QPointer<PluginWindowController> old = m_activeWindows.value(windowID)) old->close();
    m_activeWindows.insert(windowID, controller);
    controller->showWindow();
    KitWindows::activate(window);
    page->loadContent();
    emit windowOpened(windowID);
}

std::optional<std::pair<QString, PluginWindowController*>> PluginUIManager::windowController(
    const QString& pluginID) const
{
    for (auto it = m_activeWindows.cbegin(); it != m_activeWindows.cend(); ++it)
        if (it.value() && it.value()->pluginVC() && it.value()->pluginVC()->pluginID() == pluginID)
            return std::make_pair(it.key(), it.value().data());
    return std::nullopt;
}

QList<PluginWindowController*> PluginUIManager::windowControllers(const QString& pluginID) const
{
    QList<PluginWindowController*> found;
    for (const auto& controller : m_activeWindows)
        if (controller && controller->pluginVC() && controller->pluginVC()->pluginID() == pluginID)
            found.append(controller.data());
    return found;
}

PluginWindowController* PluginUIManager::controllerForWindow(const QString& windowID) const
{
    return m_activeWindows.value(windowID).data();
}

void PluginUIManager::postMessage(const QString& windowID, const QString& script)
{
    PluginWindowController* controller = controllerForWindow(windowID);
    if (!controller || !controller->pluginVC()) return;
    controller->pluginVC()->evaluateScript(script);
}

void PluginUIManager::dropHostContext(const QString& pluginID, const QString& windowID)
{
    if (m_remote.windowGone) {
        m_remote.windowGone(windowID);
        return;
    }
    if (!m_pluginManager) return;
    // Never made here: a window going away is no reason to start a host.
    if (const auto host = m_pluginManager->existingHost(pluginID)) host->removeUIActionContext(windowID);
    m_pluginManager->releasePluginHostIfIdle(pluginID);
}

void PluginUIManager::closeWindow(const QString& windowID)
{
    if (!m_activeWindows.contains(windowID)) return;
    const QPointer<PluginWindowController> controller = m_activeWindows.take(windowID);
    if (!controller) return;
    if (controller->pluginVC()) dropHostContext(controller->pluginVC()->pluginID(), windowID);
    controller->close();
}

void PluginUIManager::resizeWindow(const QString& windowID, double, double height)
{
    if (!controllerForWindow(windowID)) return;
    QPointer<PluginWindowController> weak = m_activeWindows.value(windowID);
    pluginUIRunOnMain([weak, height] {
        if (!weak || !weak->window()) return;
        QWidget* window = weak->window();
        double pageHeight = height;
        if (const QScreen* screen = window->screen())
            pageHeight = std::min(pageHeight,
                                  double(screen->availableGeometry().height() - PluginUIContainerView::headerHeight));
        const QRect from = window->geometry();
        const int target = qRound(std::max(pageHeight, 0.0)) + PluginUIContainerView::headerHeight;
        // The top edge stays; the bottom edge moves.
        UiAnimations::run(window, 0.2, [window, from, target](double t) {
            const double eased = t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
            window->setGeometry(from.x(), from.y(), from.width(),
                                qRound(from.height() + (target - from.height()) * eased));
        });
    });
}

std::function<void()> PluginUIManager::beginOutsideClickSuppression(const QString& windowID)
{
    QList<QPointer<PluginWindowController>> raised;
    if (PluginWindowController* controller = controllerForWindow(windowID)) {
        ++controller->outsideClickAutoCloseSuppressionCount;
        raised.append(controller);
    }
    auto flag = std::make_shared<bool>(false);
    return [flag, raised] { endOutsideClickSuppression(flag, raised); };
}

void PluginUIManager::endOutsideClickSuppression(const std::shared_ptr<bool>& flag,
                                                 const QList<QPointer<PluginWindowController>>& controllers)
{
    if (!flag || *flag) return;
    *flag = true;
    for (const auto& controller : controllers)
        if (controller)
            controller->outsideClickAutoCloseSuppressionCount =
                std::max(0, controller->outsideClickAutoCloseSuppressionCount - 1);
}

std::optional<qint64> PluginUIManager::promiseID(const QJsonValue& body)
{
    const QJsonValue value = body.toObject().value(QStringLiteral("promiseId"));
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // Integers a page's number can hold exactly.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9007199254740991.0)
        return std::nullopt;
    return qint64(number);
}

QString PluginUIManager::singleQuotedLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default: out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

QString PluginUIManager::jsonLiteral(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return QStringLiteral("null");
    if (pluginUIIsNumber(value) || value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::QString ||
        value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList ||
        value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantHash ||
        value.typeId() == QMetaType::QJsonValue || value.typeId() == QMetaType::QJsonObject ||
        value.typeId() == QMetaType::QJsonArray) {
        const QByteArray text =
            QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
        if (text.size() >= 2) return QString::fromUtf8(text.mid(1, text.size() - 2));
    }
    // Nothing else has a JSON form (a double that is not finite included).
    return QStringLiteral("null");
}

QString PluginUIManager::answerScript(qint64 promiseID, const PluginUIAnswer& answer)
{
    const QString id = QString::number(promiseID);
    if (answer.errorDescription)
        return QStringLiteral("window.__quivyx_resolvePromise(%1, {message: %2}, null);")
            .arg(id, singleQuotedLiteral(*answer.errorDescription));
    return QStringLiteral("window.__quivyx_resolvePromise(%1, null, %2);").arg(id, jsonLiteral(answer.result));
}

void PluginUIManager::resolvePromise(const PluginUIAnswer& answer, const QJsonValue& body,
                                     const QPointer<PluginWebViewController>& controller)
{
    const std::optional<qint64> id = promiseID(body);
    if (!id) return;
    const QString script = answerScript(*id, answer);
    pluginUIRunOnMain([controller, script] {
        if (controller) controller->evaluateScript(script);
    });
}

std::optional<QString> PluginUIManager::windowIDOf(PluginWebViewController* controller) const
{
    for (auto it = m_activeWindows.cbegin(); it != m_activeWindows.cend(); ++it)
        if (it.value() && it.value()->pluginVC() == controller) return it.key();
    return std::nullopt;
}

void PluginUIManager::routeBridgeMessage(PluginWebViewController* controller, const QJsonValue& body)
{
    const std::optional<QString> windowID = windowIDOf(controller);
    if (!windowID) return;
    // Anything but an API call envelope is ignored; the page's promise, if any, stays pending.
    if (!body.isObject() || body.toObject().value(QStringLiteral("type")) != QJsonValue(QStringLiteral("apiCall")))
        return;
    if (!m_pluginManager && !m_remote.call) return;
    const QPointer<PluginWebViewController> sender(controller);
    const QString pluginID = controller->pluginID();
    const auto host = m_pluginManager ? m_pluginManager->host(pluginID) : nullptr;
    if (!host && !m_remote.call) {
        resolvePromise({QVariant(), QStringLiteral("Could not find plugin host for ID ") + pluginID +
                                        QStringLiteral(" to route API call.")},
                       body, sender);
        return;
    }
    const QVariantMap call = body.toObject().toVariantMap();
    auto reply = [body, sender](PluginUIAnswer answer) { resolvePromise(answer, body, sender); };
    // The window's own commands; the host answers the rest, a malformed call included.
    if (PluginHost::isWellFormedUICall(call)) {
        const QString command = call.value(QStringLiteral("command")).toString();
        if (command == QLatin1String("closeWindow")) {
            closeWindow(*windowID);
            reply({QVariant(true), std::nullopt});
            return;
        }
        if (command == QLatin1String("ui.resizeWindow")) {
            const QVariant height = call.value(QStringLiteral("payload")).toMap().value(QStringLiteral("height"));
            const bool isNumber = height.typeId() == QMetaType::Double || height.typeId() == QMetaType::Int ||
                                  height.typeId() == QMetaType::LongLong;
            if (!isNumber || !std::isfinite(height.toDouble())) {
                reply({QVariant(), QStringLiteral("Missing or invalid 'height' for ui.resizeWindow")});
                return;
            }
            resizeWindow(*windowID, 0, height.toDouble());
            reply({QVariant(true), std::nullopt});
            return;
        }
    }
    // In a web host the shell routes it to the plug-in's host, holding the window open itself.
    if (m_remote.call) {
        m_remote.call(*windowID, body, std::move(reply));
        return;
    }
    // A panel a command shows must not close the window as an outside click.
    const std::function<void()> endSuppression = beginOutsideClickSuppression(*windowID);
    host->handleUIAPICall(call, *windowID, std::move(reply));
    endSuppression();
}

void PluginUIManager::webViewControllerWillDisappear(PluginWebViewController* controller)
{
    const std::optional<QString> windowID = windowIDOf(controller);
    if (!windowID) return;
    m_activeWindows.remove(*windowID);
    dropHostContext(controller->pluginID(), *windowID);
}
