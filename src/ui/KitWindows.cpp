#include "ui/KitWindows.h"

#include "platform/Platform.h"
#include "platform/WindowManager.h"
#include "ui/Appearance.h"
#include "ui/Colors.h"
#include "ui/LayerStyle.h"

#include <QPainter>

#include <QGuiApplication>
#include <QScreen>
#include <QRegion>
#include <QWidget>

#include <cmath>

namespace KitWindows {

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
