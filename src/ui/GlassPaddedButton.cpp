#include "ui/GlassPaddedButton.h"

#include <cmath>

GlassPaddedButton::GlassPaddedButton(QWidget* parent) : KitButton(parent)
{
    setImagePosition(ImagePosition::imageLeading);
    setFocusPolicy(Qt::NoFocus);
}

QSize GlassPaddedButton::baseSize() const
{
    if (text().isEmpty() && !hasImage()) return QSize(noIntrinsicMetric, noIntrinsicMetric);
    const QSize b = baseIntrinsicSize();
    return QSize(b.width() - 12, b.height() - 6);
}

QSize GlassPaddedButton::intrinsicContentSize() const
{
    const QSize b = baseSize();
    const int w =
        b.width() == noIntrinsicMetric
            ? noIntrinsicMetric
            : int(std::ceil(std::max(m_minimumWidth, b.width() + m_contentPadding.left + m_contentPadding.right)));
    const int h =
        b.height() == noIntrinsicMetric
            ? noIntrinsicMetric
            : int(std::ceil(std::max(m_minimumHeight, b.height() + m_contentPadding.top + m_contentPadding.bottom)));
    return QSize(w, h);
}

QSize GlassPaddedButton::sizeHint() const
{
    const QSize s = intrinsicContentSize();
    return QSize(s.width() < 0 ? int(m_minimumWidth) : s.width(), s.height() < 0 ? int(m_minimumHeight) : s.height());
}
