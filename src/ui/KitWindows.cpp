#include "ui/KitWindows.h"

#include "platform/InputMonitor.h"
#include "platform/Platform.h"
#include "platform/WindowManager.h"
#include "ui/Appearance.h"
#include "ui/Colors.h"
#include "ui/LayerStyle.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include <QGuiApplication>
#include <QScreen>
#include <QRegion>
#include <QWidget>

#include <cmath>

namespace KitWindows {

namespace {
const char* const keptAboveProperty = "quivyxKeptAbove";
}

void showOnAllDesktops(QWidget* window)
{
    WindowManager* windowManager = Platform::current().windowManager;
    if (window && windowManager) windowManager->showOnAllDesktops(quint32(window->winId()));
}

void applySurfaceShape(QWidget* window, double cornerRadius)
{
    if (!window) return;
    if (!AppearanceManager::reduceTransparency()) {
        window->setAttribute(Qt::WA_TranslucentBackground, true);
        window->clearMask();
        return;
    }
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    if (cornerRadius > 0 && window->width() > 0 && window->height() > 0) {
        const QPolygon poly = continuousRoundedRect(QRectF(window->rect()), cornerRadius).toFillPolygon().toPolygon();
        window->setMask(QRegion(poly));
    } else {
        window->clearMask();
    }
}

}  // namespace KitWindows

void KitWindows::paintOpaqueSurface(QWidget* window)
{
    if (!window || window->testAttribute(Qt::WA_TranslucentBackground)) return;
    QPainter p(window);
    p.fillRect(window->rect(), KitColors::reduceTransparencySolid(AppearanceManager::effectiveAppearance(window)));
}

void KitWindows::setFrameOriginFromCocoa(QWidget* window, double x, double y)
{
    if (!window) return;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double primaryHeight = primary ? primary->geometry().height() : 0;
    window->move(int(std::round(x)), int(std::round(primaryHeight - y - window->height())));
}

QRectF KitWindows::frameInCocoa(const QWidget* window)
{
    if (!window) return {};
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double primaryHeight = primary ? primary->geometry().height() : 0;
    const QRect g = window->frameGeometry();
    return QRectF(g.x(), primaryHeight - g.y() - g.height(), g.width(), g.height());
}

namespace {
void kitWindowsRequestActivation(QWidget* window, quint32 userTime)
{
    WindowManager* windowManager = Platform::current().windowManager;
    if (userTime && windowManager && windowManager->activateWindow(quint32(window->winId()), userTime)) return;
    window->activateWindow();
}

// Waits for the window to be exposed (mapped): a window manager ignores requests for a window it
// does not manage yet.
class KitWindowsPendingActivation : public QObject {
public:
    KitWindowsPendingActivation(QWidget* window, quint32 userTime)
        : QObject(window->windowHandle()), m_window(window), m_userTime(userTime)
    {
        setObjectName(QStringLiteral("KitWindows.pendingActivation"));
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            if (m_window) kitWindowsRequestActivation(m_window, m_userTime);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    quint32 m_userTime;
};
}  // namespace

void KitWindows::activate(QWidget* window, quint32 userTime)
{
    if (!window) return;
    window->raise();
    InputMonitor* inputMonitor = Platform::current().inputMonitor;
    if (!userTime && inputMonitor) userTime = inputMonitor->lastUserEventServerTime();
    // A window not shown yet gets its native window now, so the request can wait on it.
    if (!window->windowHandle()) window->winId();
    QWindow* handle = window->windowHandle();
    if (handle) {
        // A newer request replaces one still waiting.
        delete handle->findChild<QObject*>(QStringLiteral("KitWindows.pendingActivation"), Qt::FindDirectChildrenOnly);
        if (!handle->isExposed()) {
            new KitWindowsPendingActivation(window, userTime);
            return;
        }
    }
    kitWindowsRequestActivation(window, userTime);
}

void KitWindows::setKeepAbove(QWidget* window, bool above)
{
    if (!window) return;
    window->setProperty(keptAboveProperty, above);
    WindowManager* windowManager = Platform::current().windowManager;
    if (windowManager) {
        windowManager->setKeepAbove(quint32(window->winId()), above);
        return;
    }
    // No window manager of ours (tests without a platform): through the native window;
    // QWidget::setWindowFlags would hide a shown window.
    if (QWindow* handle = window->windowHandle()) {
        handle->setFlag(Qt::WindowStaysOnTopHint, above);
        // Keeps the widget's own flags in step without touching the native window again.
        window->overrideWindowFlags(handle->flags());
    } else {
        window->setWindowFlag(Qt::WindowStaysOnTopHint, above);
    }
}

bool KitWindows::isKeptAbove(const QWidget* window)
{
    if (!window) return false;
    const QVariant kept = window->property(keptAboveProperty);
    return kept.isValid() ? kept.toBool() : window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void KitWindows::setTransientForNative(QWidget* window, quint64 nativeParent)
{
    if (!window || !nativeParent || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    window->winId();
    QWindow* handle = window->windowHandle();
    QWindow* parent = handle ? QWindow::fromWinId(WId(nativeParent)) : nullptr;
    if (!parent) return;
    handle->setTransientParent(parent);
    // The stand-in for the other process's window lives as long as the dialog.
    QObject::connect(window, &QObject::destroyed, parent, &QObject::deleteLater);
}
