#pragma once

#include "ui/FloatingGlassPanel.h"

// The bubble's window: a frameless tool window kept above, movable by its background, that takes
// keyboard input. onUserInteractionBegan runs on every press inside it.
class AIResponseBubblePanel : public FloatingGlassPanel {
    Q_OBJECT
public:
    explicit AIResponseBubblePanel(const QRect& contentRect);
    std::function<void()> onClose;
    std::function<void()> onActivationChange;
    // The application's appearance changed (the settings' mode or, for automatic, the desktop's
    // colour scheme).
    std::function<void()> onAppearanceChange;
    // Our own live resize from zones along the edges: began, each new frame, ended.
    std::function<void()> onLiveResizeBegan;
    std::function<void()> onLiveResize;
    std::function<void()> onLiveResizeEnded;
    static constexpr int edgeZone = 6;
    // The edges (Qt::Edges) whose zones hold the point, in window coordinates.
    Qt::Edges edgesAt(QPoint point) const;
    bool isLiveResizing() const { return m_resizeEdges != Qt::Edges(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Qt::Edges m_resizeEdges;
    QPoint m_resizeStartGlobal;
    QRect m_resizeStartGeometry;
};
