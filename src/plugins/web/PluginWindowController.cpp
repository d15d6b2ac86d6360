#include "plugins/web/PluginWindowController.h"

#include "foundation/AppGroupContainer.h"
#include "foundation/UserDefaults.h"
#include "platform/InputMonitor.h"
#include "platform/Platform.h"
#include "plugins/web/PluginUIContainerView.h"
#include "plugins/web/PluginWebViewController.h"
#include "plugins/web/PluginWindow.h"
#include "ui/KitWindows.h"

#include <QMetaObject>

PluginWindowController::PluginWindowController(QString windowID, PluginWebViewController* pluginVC,
                                               const QString& title, QSize size, QObject* parent)
    : QObject(parent), m_windowID(std::move(windowID)), m_pluginVC(pluginVC)
{
    m_isPinned = storedPinState();
    m_window = new PluginWindow(size);
    QPointer<PluginWindowController> weak(this);
    m_containerView = new PluginUIContainerView(
        title, m_isPinned,
        [weak] {
            if (weak) weak->close();
        },
        [weak](bool pinned) {
            if (weak) weak->setPinned(pinned);
        },
        m_window);
    m_containerView->setGeometry(0, 0, size.width(), size.height());
    m_containerView->embedContentView(pluginVC->view());
    connect(m_window, &PluginWindow::closing, this, &PluginWindowController::windowDidClose);
    m_window->setLevel(m_isPinned ? PluginWindow::Level::floating : PluginWindow::Level::normal);
    updateOutsideClickMonitor();
}

PluginWindowController::~PluginWindowController()
{
    removeOutsideClickMonitor();
    delete m_window;
}

PluginWebViewController* PluginWindowController::pluginVC() const
{
    return m_pluginVC;
}

PluginWindow* PluginWindowController::window() const
{
    return m_window;
}

bool PluginWindowController::storedPinState()
{
    const QVariant stored = sharedDefaults().object(isPinnedKey);
    return stored.typeId() == QMetaType::Bool ? stored.toBool() : true;
}

void PluginWindowController::showWindow()
{
    if (!m_window) return;
    m_window->show();
    m_window->raise();
}

void PluginWindowController::close()
{
    removeOutsideClickMonitor();
    if (m_window && !m_closed) m_window->close();
}

void PluginWindowController::windowDidClose()
{
    if (m_closed) return;
    m_closed = true;
    removeOutsideClickMonitor();
    if (m_pluginVC) m_pluginVC->viewWillDisappear();
    emit windowClosed();
    deleteLater();
}

void PluginWindowController::setPinned(bool pinned)
{
    m_isPinned = pinned;
    applyPinState();
}

void PluginWindowController::applyPinState()
{
    sharedDefaults().set(isPinnedKey, m_isPinned);
    if (m_window) m_window->setLevel(m_isPinned ? PluginWindow::Level::floating : PluginWindow::Level::normal);
    updateOutsideClickMonitor();
}

void PluginWindowController::removeOutsideClickMonitor()
{
    if (!m_mouseMonitor) return;
    if (InputMonitor* monitor = Platform::current().inputMonitor) monitor->removeMonitor(*m_mouseMonitor);
    m_mouseMonitor.reset();
}

void PluginWindowController::updateOutsideClickMonitor()
{
    removeOutsideClickMonitor();
    if (m_isPinned || m_closed) return;
    InputMonitor* monitor = Platform::current().inputMonitor;
    if (!monitor) return;
    QPointer<PluginWindowController> weak(this);
    const quint32 mask = InputEventMask::leftMouseDown | InputEventMask::bit(InputEventType::rightMouseDown);
    const InputMonitor::Token token = monitor->addGlobalMonitor(mask, [weak](const InputEvent& event) {
        if (weak) weak->handleOutsideClick(event.locationInWindow);
    });
    if (token) m_mouseMonitor = token;
}

void PluginWindowController::handleOutsideClick(const QPointF& location)
{
    if (!m_window || m_closed) return;
    if (KitWindows::frameInCocoa(m_window).contains(location)) return;
    if (outsideClickAutoCloseSuppressionCount > 0) return;
    // Later on the main queue: the monitor that called us is removed on the way.
    QPointer<PluginWindowController> weak(this);
    QMetaObject::invokeMethod(
        this,
        [weak] {
            if (weak) weak->close();
        },
        Qt::QueuedConnection);
}
