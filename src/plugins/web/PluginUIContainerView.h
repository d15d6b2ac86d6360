#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class AdaptiveGlassEffectView;
class KitButton;
class QHBoxLayout;
class QLabel;

// The content of a plug-in window: a glass surface with a 36-point header (close button, title,
// pin button) above the page. Dragging the header's background moves the window.
class PluginUIContainerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int headerHeight = 36;

    PluginUIContainerView(QString title, bool isPinned, std::function<void()> onClose,
                          std::function<void(bool)> onPinChanged, QWidget* parent = nullptr);

    void embedContentView(QWidget* view);

    const QString& title() const { return m_title; }
    bool isPinned() const { return m_isPinned; }
    AdaptiveGlassEffectView* glassView() const { return m_glassView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    KitButton* closeButton();
    KitButton* pinButton();

    void closeClicked();
    void pinClicked();

    // The header's colours for an appearance.
    static QColor titleColor(bool dark);
    static QColor headerTint(bool dark);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setupViews();
    KitButton* makeHeaderButton();
    void updatePinButton();
    void updateColors();

    QString m_title;
    bool m_isPinned;
    std::function<void()> m_onClose;
    std::function<void(bool)> m_onPinChanged;
    AdaptiveGlassEffectView* m_glassView = nullptr;
    QWidget* m_header = nullptr;
    QHBoxLayout* m_headerStack = nullptr;
    QLabel* m_titleLabel = nullptr;
    KitButton* m_closeButton = nullptr;
    KitButton* m_pinButton = nullptr;
    QWidget* m_content = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
