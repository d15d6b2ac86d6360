#include "ui/PreferenceHeaderDescriptionView.h"

#include "foundation/Localization.h"
#include "ui/Colors.h"
#include "ui/PreferenceStyling.h"
#include "ui/KitButton.h"

#include <QLabel>
#include <QVBoxLayout>

using SystemColors::white;

namespace {
void setColor(QLabel* l, const QColor& c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}
}  // namespace

PreferenceHeaderDescriptionPopoverView::PreferenceHeaderDescriptionPopoverView(const QString& summary,
                                                                               const QString& detail, QWidget* parent)
    : LayerWidget(parent), m_summaryLabel(new QLabel), m_detailLabel(new QLabel(detail))
{
    layer().cornerRadius = 12;
    layer().borderWidth = 1;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 14, 14, 14);
    v->setSpacing(8);
    m_summaryLabel->setTextFormat(Qt::PlainText);
    m_detailLabel->setTextFormat(Qt::PlainText);
    m_summaryLabel->setText(summary);
    m_summaryLabel->setFont(pixelFont(13, QFont::DemiBold));
    m_detailLabel->setFont(pixelFont(12));
    m_detailLabel->setWordWrap(true);
    m_detailLabel->setMaximumWidth(312);
    v->addWidget(m_summaryLabel);
    v->addWidget(m_detailLabel);
    setFixedWidth(340);
    applyColors();
}

void PreferenceHeaderDescriptionPopoverView::applyColors()
{
    const Appearance a = effectiveAppearance();
    const bool dark = isDarkAppearance(a);
    layer().backgroundColor = white(dark ? 0.11 : 0.84);
    layer().borderColor = dark ? white(0.09) : KitColors::hairline(0.2);
    layerDidChange();
    setColor(m_summaryLabel, KitColors::strongText(a));
    setColor(m_detailLabel, KitColors::secondaryText(a));
}

PreferenceHeaderDescriptionView::PreferenceHeaderDescriptionView(const QString& summary, const QString& detail,
                                                                 QWidget* parent)
    : LayerWidget(parent), m_summaryLabel(new QLabel(this)), m_detailButton(new KitButton(this))
{
    m_textColor = KitColors::secondaryText(AppearanceManager::applicationAppearance());
    m_popover = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint);
    m_popover->setAttribute(Qt::WA_TranslucentBackground, !AppearanceManager::reduceTransparency());
    new QVBoxLayout(m_popover);
    m_popover->layout()->setContentsMargins(0, 0, 0, 0);
    m_summaryLabel->setFont(pixelFont(13));
    m_summaryLabel->setTextFormat(Qt::PlainText);
    const QString info = localized("Info");
    m_detailButton->setImagePosition(KitButton::ImagePosition::imageOnly);
    m_detailButton->setSymbol(QStringLiteral("info.circle"), 14, SymbolImages::Weight::regular, info);
    m_detailButton->setToolTipAndAccessibility(info);
    m_detailButton->setFixedSize(18, 18);
    QObject::connect(m_detailButton, &QAbstractButton::clicked, this, [this] { togglePopover(); });
    setTexts(summary, detail);
    applyColors();
}

QFont PreferenceHeaderDescriptionView::labelFont() const
{
    return m_summaryLabel->font();
}

void PreferenceHeaderDescriptionView::setLabelFont(const QFont& font)
{
    m_summaryLabel->setFont(font);
    updateGeometry();
}

void PreferenceHeaderDescriptionView::setTexts(const QString& summary, const QString& detail)
{
    m_summaryText = summary;
    m_detailText = detail;
    m_summaryLabel->setText(summary);
    m_detailButton->setVisible(!detail.trimmed().isEmpty());
    updateGeometry();
    resizeEvent(nullptr);
}

void PreferenceHeaderDescriptionView::applyColors()
{
    setColor(m_summaryLabel, m_textColor);
    m_detailButton->setContentTintColor(m_iconColor ? *m_iconColor : KitColors::mutedText(effectiveAppearance()));
}

bool PreferenceHeaderDescriptionView::isPopoverShown() const
{
    return m_popover->isVisible();
}

void PreferenceHeaderDescriptionView::togglePopover()
{
    if (m_popover->isVisible()) {
        m_popover->close();
        return;
    }
    delete m_popoverContent.data();
    m_popoverContent = new PreferenceHeaderDescriptionPopoverView(m_summaryText, m_detailText);
    m_popover->layout()->addWidget(m_popoverContent);
    m_popover->adjustSize();
    // Above the button (its maximum-Y edge), centred on it.
    const QPoint anchor = m_detailButton->mapToGlobal(QPoint(m_detailButton->width() / 2, 0));
    m_popover->move(anchor.x() - m_popover->width() / 2, anchor.y() - m_popover->height() - 4);
    m_popover->show();
}

QSize PreferenceHeaderDescriptionView::sizeHint() const
{
    const QSize label = m_summaryLabel->sizeHint();
    return QSize(label.width() + (m_detailButton->isHidden() ? 0 : 24), std::max(18, label.height()));
}

void PreferenceHeaderDescriptionView::resizeEvent(QResizeEvent* event)
{
    if (event) LayerWidget::resizeEvent(event);
    const int buttonW = m_detailButton->isHidden() ? 0 : 24;
    const int labelW = std::min(m_summaryLabel->sizeHint().width(), std::max(0, width() - buttonW));
    m_summaryLabel->setGeometry(0, 0, labelW, height());
    m_detailButton->move(labelW + 6, (height() - 18) / 2);
}
