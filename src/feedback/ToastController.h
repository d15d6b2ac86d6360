#pragma once

#include "foundation/Scheduler.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <optional>

class AdaptiveGlassEffectView;
class QLabel;
class QWidget;

// One text toast: a small glass card with an optional symbol, an optional bold title and a
// wrapping message. It never takes focus, fades in, hides itself after its duration and stays
// while the pointer rests on it. The content is fixed at creation.
class ToastController : public QObject {
    Q_OBJECT
public:
    ToastController(const std::optional<QString>& title, const QString& message,
                    const std::optional<QString>& symbolName, const QColor& tint);
    ~ToastController() override;

    // Origin: the window's bottom-left corner in Cocoa screen coordinates.
    void show(const QPointF& origin, double duration);
    // Fades out and orders the window out; the hide timer calls it.
    void hide();
    // Closes the window at once, without animation.
    void close();

    void pauseAutoHide();
    void resumeAutoHide();

    QWidget* window() const { return m_window; }
    QLabel* iconImageView() const { return m_iconImageView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* messageLabel() const { return m_messageLabel; }
    AdaptiveGlassEffectView* glassView() const { return m_glassView; }
    bool isHideTimerArmed() const { return m_hideTimer != 0; }
    // The text column's width: the wider single-line text, within 140…420.
    int columnWidth() const { return m_columnWidth; }

private:
    void armHideTimer(double seconds);
    void cancelHideTimer();

    QLabel* m_iconImageView;
    QLabel* m_titleLabel;
    QLabel* m_messageLabel;
    Scheduler::Handle m_hideTimer = 0;
    AdaptiveGlassEffectView* m_glassView;
    QPointer<QWidget> m_window;
    int m_columnWidth = 140;
};
