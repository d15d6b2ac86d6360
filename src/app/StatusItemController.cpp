#include "app/StatusItemController.h"

#include "clipboard/ClipboardHistoryKeyringPause.h"
#include "foundation/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/UserNotifications.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>
#include <QSystemTrayIcon>

StatusItemController::StatusItemController(Actions actions, std::function<bool()> trayAvailable, QObject* parent)
    : QObject(parent), m_actions(actions), m_menu(std::make_unique<QMenu>())
{
    qApp->installEventFilter(this);
    auto add = [this](const QString& title, std::function<void()> fn) {
        QAction* action = m_menu->addAction(title);
        connect(action, &QAction::triggered, this, [fn = std::move(fn)] {
            if (fn) fn();
        });
        return action;
    };
    add(tr("About Quivyx"), actions.about);
    m_menu->addSeparator();
    m_historyPaused = m_menu->addAction(ClipboardHistoryKeyringPause::menuTitle());
    m_historyPaused->setEnabled(false);
    setClipboardHistoryPaused(ClipboardHistoryKeyringPause::shared().isPaused());
    m_historyPauseObserver = NotificationCenter::defaultCenter().addObserver(
        clipboardHistoryKeyringPauseDidChangeNotification,
        [this](const Notification&) { setClipboardHistoryPaused(ClipboardHistoryKeyringPause::shared().isPaused()); });
    add(tr("Preferences..."), actions.openPreferences)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    add(tr("Quivyx Guide..."), actions.openGuide);
    m_menu->addSeparator();
    add(tr("Quit Quivyx"), actions.quit)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    m_tray = std::make_unique<QSystemTrayIcon>();
    m_tray->setContextMenu(m_menu.get());
    // The tray's left click opens the same menu.
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) m_menu->popup(QCursor::pos());
    });
    // Qt keeps the icon and shows it once a host appears.
    updateAppearance(true);
    m_tray->show();
    if (trayAvailable && !trayAvailable()) {
        m_toldAboutMissingTray = true;
        if (UserNotifications* notifications = Platform::current().notifications) {
            UserNotificationRequest request;
            request.identifier = QStringLiteral("cn.corvane.quivyx.noTrayHost");
            request.title = QStringLiteral("Quivyx is running");
            request.body = tr("This desktop shows no tray icons. Quivyx keeps working: use its shortcuts, or "
                              "run quivyx --help to see what the command line offers.");
            notifications->add(request);
        }
    }
}

StatusItemController::~StatusItemController()
{
    NotificationCenter::defaultCenter().removeObserver(m_historyPauseObserver);
}

void StatusItemController::setClipboardHistoryPaused(bool paused)
{
    m_historyPaused->setVisible(paused);
}

bool StatusItemController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
    const std::function<void()>* action = nullptr;
    if (key->key() == Qt::Key_Q) action = &m_actions.quit;
    if (key->key() == Qt::Key_Comma) action = &m_actions.openPreferences;
    if (!action) return false;
    if (*action) (*action)();
    return true;
}

QString StatusItemController::toolTip(bool enabled)
{
    return enabled ? tr("Quivyx is enabled") : tr("Quivyx is paused");
}

QImage StatusItemController::makeStatusBarIcon(bool enabled, bool darkPanel, qreal devicePixelRatio)
{
    // Trays do not tint: the glyph takes the panel's text colour itself.
    const int pixels = qRound(iconPoints * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = darkPanel ? QColor(255, 255, 255) : QColor(0, 0, 0);
    // A ring with a tail: a "Q" that reads at 18 points.
    QPen pen(ink, 2.2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(2.5, 2.5, 12, 12));
    painter.drawLine(QPointF(11.5, 11.5), QPointF(16, 16));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QRectF(6.5, 6.5, 4, 4));
    painter.end();
    if (enabled) return image;
    // Dimmed as a whole: strokes that overlap must not add up.
    QImage dimmed(image.size(), QImage::Format_ARGB32_Premultiplied);
    dimmed.setDevicePixelRatio(devicePixelRatio);
    dimmed.fill(Qt::transparent);
    QPainter layer(&dimmed);
    layer.setOpacity(pausedOpacity);
    layer.drawImage(QPointF(0, 0), image);
    return dimmed;
}

void StatusItemController::updateAppearance(bool enabled)
{
    const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(makeStatusBarIcon(enabled, dark, 1.0)));
    icon.addPixmap(QPixmap::fromImage(makeStatusBarIcon(enabled, dark, 2.0)));
    m_tray->setIcon(icon);
    m_tray->setToolTip(toolTip(enabled));
}

std::optional<QRectF> StatusItemController::buttonScreenFrame() const
{
    QRect geometry;
    if (m_iconGeometry)
        geometry = m_iconGeometry();
    else if (m_tray && m_tray->isVisible())
        geometry = m_tray->geometry();
    // Status-notifier hosts keep the icon's place to themselves.
    if (geometry.isEmpty()) return std::nullopt;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double primaryHeight = primary ? primary->geometry().height() : 0;
    return QRectF(geometry.x(), primaryHeight - geometry.y() - geometry.height(), geometry.width(), geometry.height());
}
