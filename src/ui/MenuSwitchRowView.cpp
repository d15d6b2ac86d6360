#include "ui/MenuSwitchRowView.h"

#include "ui/Colors.h"
#include "ui/SymbolImages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

StatusIndicatorView::StatusIndicatorView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(8, 8);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isOn ? SystemColors::color(SystemColors::Name::green, this)
                    : SystemColors::color(SystemColors::Name::tertiaryLabel, this));
    p.drawEllipse(QRectF(rect()));
}

MenuRowStackView::MenuRowStackView(QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
}

QList<QWidget*> MenuRowStackView::arrangedSubviews() const
{
    QList<QWidget*> out;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget* w = m_layout->itemAt(i)->widget()) out.append(w);
    return out;
}

void MenuRowStackView::insertArrangedSubview(QWidget* view, int index)
{
    // Layout positions count spacer items too; map the arranged index to a layout index.
    int seen = 0, layoutIndex = m_layout->count();
    for (int i = 0; i < m_layout->count(); ++i) {
        if (m_layout->itemAt(i)->widget()) {
            if (seen == index) {
                layoutIndex = i;
                break;
            }
            ++seen;
        }
    }
    m_layout->insertWidget(layoutIndex, view, 0, Qt::AlignVCenter);
}

void MenuRowStackView::setCustomSpacingAfter(QWidget* view, int spacing)
{
    const int i = m_layout->indexOf(view);
    if (i >= 0 && i + 1 < m_layout->count()) m_layout->insertSpacing(i + 1, spacing - m_layout->spacing());
}

MenuSwitchRowView::MenuSwitchRowView(const QString& symbolName, const QString& title, bool isEnabled, QWidget* parent)
    : MenuItemRowView(parent), m_symbolName(symbolName), m_isEnabled(isEnabled)
{
    m_stack = new MenuRowStackView(this);
    m_iconImageView = new QLabel;
    m_iconImageView->setTextFormat(Qt::PlainText);
    m_iconImageView->setFixedSize(16, 16);
    m_titleLabel = new QLabel(title);
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont f;
    f.setPixelSize(13);
    m_titleLabel->setFont(f);
    m_statusIndicatorView = new StatusIndicatorView;
    m_statusIndicatorView->isOn = isEnabled;
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_stack->stackLayout()->addWidget(m_iconImageView, 0, Qt::AlignVCenter);
    m_stack->stackLayout()->addWidget(m_titleLabel, 0, Qt::AlignVCenter);
    m_stack->stackLayout()->addWidget(spacer, 1);
    m_stack->stackLayout()->addWidget(m_statusIndicatorView, 0, Qt::AlignVCenter);
    for (QWidget* w : m_stack->arrangedSubviews()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 5, 10, 5);
    grid->addWidget(m_stack, 0, 0);
    setFixedHeight(30);
    updateHighlight(false);
}

void MenuSwitchRowView::setEnabledState(bool on)
{
    m_isEnabled = on;
    m_statusIndicatorView->isOn = on;
    m_statusIndicatorView->update();
}

void MenuSwitchRowView::updateHighlight(bool animated)
{
    MenuItemRowView::updateHighlight(animated);
    if (!m_titleLabel) return;
    const Appearance a = effectiveAppearance();
    const QColor strong = KitColors::strongText(a);
    const QColor icon = configuredIconColor.isValid() ? configuredIconColor : strong;
    m_iconImageView->setPixmap(QPixmap::fromImage(SymbolImages::image(m_symbolName, 16, icon)));
    QPalette p = m_titleLabel->palette();
    p.setColor(QPalette::WindowText, strong);
    m_titleLabel->setPalette(p);
}

void MenuSwitchRowView::mouseReleaseEvent(QMouseEvent* event)
{
    if (onStateChanged) onStateChanged(!m_isEnabled);
    MenuItemRowView::mouseReleaseEvent(event);
}
