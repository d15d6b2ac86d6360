#pragma once

#include "ui/AdaptiveGlassEffectView.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QMouseEvent;

// A frameless panel floating above other applications, whose content sits on a glass surface.
// It takes focus when clicked (unless made never focused) and can be dragged from any place its owner chooses; the drag
// is ours (moved until the release), so its end is known.
class FloatingGlassPanel : public QWidget {
    Q_OBJECT
public:
    enum class ContentPlacement { insideGlass, aboveGlass };
    enum StyleMaskFlag { titled = 1, nonactivatingPanel = 2, fullSizeContentView = 4 };
    enum class Level { floating, status };
    enum CollectionBehaviorFlag { canJoinAllSpaces = 1, fullScreenAuxiliary = 2, ignoresCycle = 4 };

    struct Options {
        QRect contentRect;
        int styleMask = nonactivatingPanel;
        Level level = Level::floating;
        int collectionBehavior = canJoinAllSpaces | fullScreenAuxiliary;
        bool movableByWindowBackground = true;
        bool acceptsMouseMovedEvents = false;
        bool worksWhenModal = false;
        AdaptiveGlassConfiguration glassConfiguration;
        ContentPlacement contentPlacement = ContentPlacement::insideGlass;
        bool allowsMainWindow = false;
        // False: never focused (override-redirect, shown and clicked without activation), for
        // panels that float over another application's typing.
        bool takesFocus = true;
    };

    explicit FloatingGlassPanel(const Options& options);
    ~FloatingGlassPanel() override;

    AdaptiveGlassEffectView* glassView() const { return m_glassView; }
    std::function<void()> onUserInteractionBegan;
    std::function<bool(QMouseEvent*)> shouldDragWindowForEvent;
    std::function<void()> onWindowDragEnded;

    ContentPlacement contentPlacement() const { return m_contentPlacement; }
    bool allowsMainWindow() const { return m_allowsMainWindow; }
    bool canBecomeKeyWindow() const { return true; }
    bool canBecomeMainWindow() const { return m_allowsMainWindow; }
    // Both only above the glass; null inside it.
    QWidget* rootView() const { return m_rootView; }
    QWidget* overlayContentView() const { return m_overlayContentView; }
    QWidget* hostedContentView() const { return m_hostedContentView; }
    bool isDraggingWindow() const { return m_dragging; }
    bool movableByWindowBackground() const { return m_movableByWindowBackground; }
    bool takesFocus() const { return m_takesFocus; }

    virtual void setHostedContentView(QWidget* view);

protected:
    virtual void configureGlassView(const AdaptiveGlassConfiguration& configuration);
    virtual void installLayeredRootView();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool belongsToPanel(QObject* object) const;
    bool isBackground(QObject* object) const;
    AdaptiveGlassEffectView* m_glassView = nullptr;
    ContentPlacement m_contentPlacement;
    bool m_allowsMainWindow;
    bool m_movableByWindowBackground;
    bool m_takesFocus;
    QWidget* m_rootView = nullptr;
    QWidget* m_overlayContentView = nullptr;
    QPointer<QWidget> m_hostedContentView;
    bool m_didInstallGlassHost = false;
    bool m_dragging = false;
    bool m_dragTellsEnd = false;
    bool m_seenPress = false;
    quint64 m_lastPressTimestamp = 0;
    QPoint m_dragOffset;
};

// A plain borderless, transparent floating window that can take focus; moved by its background.
class BorderlessWindow : public QWidget {
    Q_OBJECT
public:
    explicit BorderlessWindow(const QRect& contentRect);
    bool canBecomeKeyWindow() const { return true; }
    bool canBecomeMainWindow() const { return true; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_dragging = false;
    QPoint m_dragOffset;
};
