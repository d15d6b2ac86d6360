#include "ui/KitWindows.h"

#include "ui/Appearance.h"
#include "ui/Colors.h"
#include "ui/LayerStyle.h"

#include <QPainter>

#include <QGuiApplication>
#include <QScreen>
#include <QRegion>
#include <QWidget>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cmath>

namespace {
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}
} // namespace

namespace KitWindows {

void showOnAllDesktops(QWidget* window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t w = xcb_window_t(window->winId());
    const uint32_t all = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &all);
    const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &sticky);
    xcb_flush(c);
}

void applySurfaceShape(QWidget* window, double cornerRadius)
{
    if (!window)
        return;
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

} // namespace KitWindows

void KitWindows::paintOpaqueSurface(QWidget* window)
{
    if (!window || window->testAttribute(Qt::WA_TranslucentBackground))
        return;
    QPainter p(window);
    p.fillRect(window->rect(), KitColors::reduceTransparencySolid(AppearanceManager::effectiveAppearance(window)));
}

void KitWindows::setFrameOriginFromCocoa(QWidget* window, double x, double y)
{
    if (!window)
        return;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double primaryHeight = primary ? primary->geometry().height() : 0;
    window->move(int(std::round(x)), int(std::round(primaryHeight - y - window->height())));
}
