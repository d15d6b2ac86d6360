#include "ui/PreferenceCompressionSettingsRowView.h"

#include "ui/AdaptiveGlassSeparatorView.h"
#include "ui/Colors.h"
#include "ui/PreferenceStyling.h"
#include "ui/PreferenceCompressionIconBadgeView.h"
#include "ui/SymbolImages.h"

#include <QLabel>

PreferenceCompressionSettingsRowView::PreferenceCompressionSettingsRowView(const QString& symbolName,
                                                                           const QColor& iconColor,
                                                                           const QString& title,
                                                                           const QString& subtitle, QWidget* control,
                                                                           bool showsSeparator, QWidget* parent)
    : LayerWidget(parent),
      m_titleLabel(new QLabel(title, this)),
      m_subtitleLabel(new QLabel(subtitle, this)),
      m_control(control)
{
    m_badge = new PreferenceCompressionIconBadgeView(this);
    m_badge->setIconColor(iconColor);
    m_badge->layer().cornerRadius = 6;
    m_badge->setFixedSize(28, 28);
    m_icon = new QLabel(m_badge);
    m_icon->setTextFormat(Qt::PlainText);
    m_icon->setPixmap(QPixmap::fromImage(SymbolImages::image(symbolName, 18, iconColor)));
    m_icon->setGeometry(5, 5, 18, 18);
    m_badge->updateLayer();
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_subtitleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFont(pixelFont(13, QFont::Medium));
    m_subtitleLabel->setFont(pixelFont(11));
    if (control) control->setParent(this);
    applyColors();
    if (showsSeparator) m_separator = new AdaptiveGlassSeparatorView(AdaptiveGlassSurfaceKind::listItem, this);
}

void PreferenceCompressionSettingsRowView::applyColors()
{
    const Appearance a = effectiveAppearance();
    QPalette t = m_titleLabel->palette();
    t.setColor(QPalette::WindowText, KitColors::strongText(a));
    m_titleLabel->setPalette(t);
    QPalette s = m_subtitleLabel->palette();
    s.setColor(QPalette::WindowText, KitColors::secondaryText(a));
    m_subtitleLabel->setPalette(s);
}

QSize PreferenceCompressionSettingsRowView::sizeHint() const
{
    const int text = m_titleLabel->sizeHint().height() + 2 + m_subtitleLabel->sizeHint().height();
    const int controlH = m_control ? m_control->sizeHint().height() : 0;
    const int h = std::max({56, std::max(28, text) + 16, controlH + 16});
    const int w = 12 + 28 + 12 + std::max(m_titleLabel->sizeHint().width(), m_subtitleLabel->sizeHint().width()) + 16 +
                  (m_control ? m_control->sizeHint().width() : 0) + 12;
    return QSize(w, h);
}

void PreferenceCompressionSettingsRowView::resizeEvent(QResizeEvent* event)
{
    LayerWidget::resizeEvent(event);
    const int H = height(), W = width();
    m_badge->move(12, (H - 28) / 2);
    int controlLeft = W - 12;
    if (m_control) {
        const QSize cs = m_control->sizeHint();
        m_control->setGeometry(W - 12 - cs.width(), (H - cs.height()) / 2, cs.width(), cs.height());
        controlLeft = W - 12 - cs.width();
    }
    const int textLeft = 12 + 28 + 12;
    const int textW = std::max(0, controlLeft - 16 - textLeft);
    const int th = m_titleLabel->sizeHint().height(), sh = m_subtitleLabel->sizeHint().height();
    const int top = (H - (th + 2 + sh)) / 2;
    m_titleLabel->setGeometry(textLeft, top, textW, th);
    m_subtitleLabel->setGeometry(textLeft, top + th + 2, textW, sh);
    if (m_separator) m_separator->setGeometry(12, H - 1, W - 12, 1);
}
