#pragma once

#include <QWidget>
#include <functional>

class AdaptiveGlassEffectView;
class QLabel;

// The round close button shown beside the toolbar when the system cannot watch global input;
// a release on it dismisses the toolbar. Red with a white cross while hovered.
class FloatingCloseButtonView : public QWidget {
    Q_OBJECT
public:
    explicit FloatingCloseButtonView(QWidget* parent = nullptr);

    std::function<void()> onClick;
    bool isHighlighted() const { return m_isHighlighted; }
    AdaptiveGlassEffectView* glassBackgroundView() const { return m_glassBackgroundView; }
    // Radius: the given one, or half the width when none.
    void applyAppearance(std::optional<double> cornerRadius = std::nullopt);

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_isHighlighted = false;
    AdaptiveGlassEffectView* m_glassBackgroundView;
    QLabel* m_iconImageView;
};
