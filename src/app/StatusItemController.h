#pragma once

#include <QImage>
#include <QObject>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

// The tray icon and its menu: the application's only permanent presence on the desktop. The icon
// shows the master switch (dimmed while paused). Without a tray host the user is told once, by a
// desktop notification; the icon appears when a host does.
class StatusItemController : public QObject {
    Q_OBJECT

public:
    static constexpr double pausedOpacity = 0.42;
    static constexpr int iconPoints = 18;

    struct Actions {
        std::function<void()> about;
        std::function<void()> openPreferences;
        std::function<void()> openGuide;
        std::function<void()> quit;
    };

    // trayAvailable: whether a tray host answers (tests choose).
    StatusItemController(Actions actions, std::function<bool()> trayAvailable, QObject* parent = nullptr);
    ~StatusItemController() override;

    void updateAppearance(bool enabled);
    // The history's pause for a locked keyring: a line in the menu while it lasts.
    void setClipboardHistoryPaused(bool paused);
    QAction* clipboardHistoryPausedItem() const { return m_historyPaused; }

    // The icon at the given device pixel ratio, drawn for a dark or a light panel.
    static QImage makeStatusBarIcon(bool enabled, bool darkPanel, qreal devicePixelRatio = 2.0);
    static QString toolTip(bool enabled);

    QMenu* menu() const { return m_menu.get(); }
    QSystemTrayIcon* trayIcon() const { return m_tray.get(); }
    bool toldAboutMissingTray() const { return m_toldAboutMissingTray; }
    // Where the tray host shows the icon, in screen pixels; Qt's answer by default (tests choose).
    void setIconGeometry(std::function<QRect()> geometry) { m_iconGeometry = std::move(geometry); }
    // The icon's frame in Cocoa screen coordinates; none while the tray host does not say.
    std::optional<QRectF> buttonScreenFrame() const;

protected:
    // Ctrl+, and Ctrl+Q in any of our windows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QAction* m_historyPaused = nullptr;
    quint64 m_historyPauseObserver = 0;
    bool m_toldAboutMissingTray = false;
    std::function<QRect()> m_iconGeometry;
};
