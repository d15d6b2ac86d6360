#pragma once

#include "ai/model/AIResponseBubbleConfiguration.h"
#include "ui/LayerWidget.h"

class QLabel;

// The state badge under the bubble's title.
class AIResponseBubbleStatusBadgeView : public LayerWidget {
    Q_OBJECT
public:
    explicit AIResponseBubbleStatusBadgeView(QWidget* parent = nullptr);

    QLabel* label;
    AIResponseBubbleState currentState = AIResponseBubbleState::thinking;
    bool currentIsPosterMode = false;

    // Background and text colours for the state in the current appearance.
    void applyStateColors(AIResponseBubbleState state);
    QColor textColor() const { return m_textColor; }
    QSize sizeHint() const override;

protected:
    void viewDidChangeEffectiveAppearance() override { applyStateColors(currentState); }
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor m_textColor;
};
