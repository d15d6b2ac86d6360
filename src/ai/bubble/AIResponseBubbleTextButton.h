#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

// A text button drawn by the bubble: the submit button and the jump-to-latest pill.
class AIResponseBubbleTextButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AIResponseBubbleTextButton(QWidget* parent = nullptr);

    QString titleLabel;
    QFont fontSpec;
    QColor titleColor = Qt::white;
    bool isGradientAccent = false;
    double alphaValue = 1;
    double minimumWidth = 68;

    // Re-renders the title after a change of titleLabel, fontSpec or titleColor.
    void refreshTitle();
    void updateAccentShadow();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};
