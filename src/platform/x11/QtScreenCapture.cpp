#include "platform/x11/QtScreenCapture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWindow>

std::optional<QImage> QtScreenCapture::capture(const QRectF& displayRect, bool excludingOwnWindows)
{
    if (!qGuiApp || displayRect.isEmpty()) return std::nullopt;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return std::nullopt;
    // Display coordinates have their origin at the primary screen's top left.
    const QRect global = displayRect.translated(primary->geometry().topLeft()).toAlignedRect();
    QScreen* screen = QGuiApplication::screenAt(global.center());
    if (!screen) screen = primary;

    QList<QPointer<QWindow>> hidden;
    if (excludingOwnWindows) {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() && window->geometry().intersects(global)) {
                hidden.append(window);
                window->hide();
            }
        }
        if (!hidden.isEmpty()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    const QRect local = global.translated(-screen->geometry().topLeft());
    QPixmap pixmap = screen->grabWindow(0, local.x(), local.y(), local.width(), local.height());
    for (const auto& window : hidden)
        if (window) window->show();
    if (pixmap.isNull()) return std::nullopt;
    return pixmap.toImage();
}
