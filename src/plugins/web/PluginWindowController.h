#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <optional>

class PluginUIContainerView;
class PluginWebViewController;
class PluginWindow;

// One plug-in window: its page below a header with close and pin buttons. Pinned, it floats above
// other windows and stays; unpinned, it sits at the normal level and closes at the first click
// elsewhere, unless closing on such clicks is suspended. The pin state is one setting for all
// plug-in windows. Main thread only.
class PluginWindowController : public QObject {
    Q_OBJECT

public:
    static inline const QString isPinnedKey = QStringLiteral("plugin_window_pinned_state");

    // size: the page's size plus the header.
    PluginWindowController(QString windowID, PluginWebViewController* pluginVC, const QString& title, QSize size,
                           QObject* parent = nullptr);
    ~PluginWindowController() override;

    const QString& windowID() const { return m_windowID; }
    PluginWebViewController* pluginVC() const;
    PluginWindow* window() const;
    PluginUIContainerView* containerView() const { return m_containerView; }
    bool isPinned() const { return m_isPinned; }
    bool hasOutsideClickMonitor() const { return m_mouseMonitor.has_value(); }

    int outsideClickAutoCloseSuppressionCount = 0;

    void showWindow();
    // Removes the outside-click monitor, then closes the window.
    void close();
    void applyPinState();
    void setPinned(bool pinned);
    void updateOutsideClickMonitor();
    // A click seen by the outside-click monitor, at a point in screen coordinates (Cocoa).
    void handleOutsideClick(const QPointF& location);

    // The stored pin setting: true unless a Boolean false is stored.
    static bool storedPinState();

signals:
    // The window closed, whichever way; the controller is deleted later.
    void windowClosed();

private:
    void removeOutsideClickMonitor();
    void windowDidClose();

    QString m_windowID;
    QPointer<PluginWebViewController> m_pluginVC;
    QPointer<PluginWindow> m_window;
    PluginUIContainerView* m_containerView = nullptr;
    std::optional<quint64> m_mouseMonitor;
    bool m_isPinned = true;
    bool m_closed = false;
};
