#pragma once

#include "ui/EdgeInsets.h"
#include "ui/KitButton.h"

// The general-purpose button: its size adds the insets of `contentPadding` and respects minimum
// sizes; its users paint its layer.
class GlassPaddedButton : public KitButton {
    Q_OBJECT
public:
    explicit GlassPaddedButton(QWidget* parent = nullptr);

    static constexpr int noIntrinsicMetric = -1;

    EdgeInsets contentPadding() const { return m_contentPadding; }
    void setContentPadding(const EdgeInsets& insets)
    {
        m_contentPadding = insets;
        updateGeometry();
    }
    double minimumHeight() const { return m_minimumHeight; }
    void setMinimumHeightValue(double h)
    {
        m_minimumHeight = h;
        updateGeometry();
    }
    double minimumWidth() const { return m_minimumWidth; }
    void setMinimumWidthValue(double w)
    {
        m_minimumWidth = w;
        updateGeometry();
    }

    // The base size before padding; a dimension the content does not define is noIntrinsicMetric.
    virtual QSize baseSize() const;
    QSize intrinsicContentSize() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    EdgeInsets m_contentPadding{5, 13, 5, 13};
    double m_minimumHeight = 30;
    double m_minimumWidth = 0;
};
