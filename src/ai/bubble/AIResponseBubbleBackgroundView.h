#pragma once

#include <QWidget>
#include <functional>

class AdaptiveGlassEffectView;

// The bubble's surface: glass in normal mode, an opaque light card in poster mode. Content goes
// into foregroundContentView.
class AIResponseBubbleBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit AIResponseBubbleBackgroundView(QWidget* parent = nullptr);

    static constexpr double cornerRadius = 22;
    static constexpr double posterCornerRadius = 28;

    bool useSystemWindowResize = true;
    std::function<void()> onResize;
    bool isPosterMode = false;
    QWidget* foregroundContentView() const { return m_foreground; }
    AdaptiveGlassEffectView* glassView() const { return m_glass; }

    // Poster mode forces the light appearance and an opaque card; normal mode inherits the
    // window's appearance and shows the glass.
    void applyAppearance(bool posterMode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveGlassEffectView* m_glass;
    QWidget* m_foreground;
};
