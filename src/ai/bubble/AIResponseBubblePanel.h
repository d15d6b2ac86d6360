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

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
};
