#pragma once

#include "ui/AdaptiveGlassEffectView.h"

#include <QWidget>

class TooltipLabel;

// The glass tooltip shown beside a toolbar item. It sizes itself to its text and lets the
// pointer through; its owner positions, shows and hides it.
class TooltipWindow : public QWidget {
    Q_OBJECT
public:
    TooltipWindow();

    QWidget* label() const;
    QString text() const;
    AdaptiveGlassEffectView* glassView() const { return m_glassView; }
    virtual void setText(const QString& text);
    // The content size setText computed for the text.
    static QSize contentSizeForText(const QString& text, const QFont& font);

protected:
    virtual void buildContent();
    void paintEvent(QPaintEvent* event) override;

private:
    TooltipLabel* m_label;
    AdaptiveGlassEffectView* m_glassView;
};
