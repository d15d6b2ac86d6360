#include "ui/UnifiedListRowView.h"

#include "ui/Colors.h"

#include <QGridLayout>
#include <QPainter>

using SystemColors::white;

namespace {
// A button that draws nothing: the toggle area over icon, title and dot.
class TransparentButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override {}
};
}  // namespace

UnifiedStatusIndicatorView::UnifiedStatusIndicatorView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(8, 8);
}

void UnifiedStatusIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::color(m_isEnabled ? SystemColors::Name::green : SystemColors::Name::red, this));
    p.drawEllipse(QRectF(rect()));
}

UnifiedListRowView::UnifiedListRowView(QWidget* parent)
    : LayerWidget(parent),
      m_containerView(new AdaptiveGlassEffectView(AdaptiveGlassConfiguration{}, this)),
      m_iconImageView(new QLabel),
      m_titleLabel(new QLabel),
      m_statusIndicatorView(new UnifiedStatusIndicatorView),
      m_configureButton(new KitButton),
      m_deleteButton(new KitButton),
      m_dragHandleView(new QLabel),
      m_toggleButton(new TransparentButton)
{
    setupViews();
}

void UnifiedListRowView::setupViews()
{
    QWidget* host = m_containerView->contentHostView();
    for (QWidget* w : {static_cast<QWidget*>(m_iconImageView), static_cast<QWidget*>(m_titleLabel),
                       static_cast<QWidget*>(m_statusIndicatorView), static_cast<QWidget*>(m_configureButton),
                       static_cast<QWidget*>(m_deleteButton), static_cast<QWidget*>(m_dragHandleView),
                       static_cast<QWidget*>(m_toggleButton)})
        w->setParent(host);
    QFont f;
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    m_titleLabel->setFont(f);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_iconImageView->setTextFormat(Qt::PlainText);
    m_dragHandleView->setTextFormat(Qt::PlainText);
    m_configureButton->setImagePosition(KitButton::ImagePosition::imageOnly);
    m_configureButton->setSymbol(QStringLiteral("gearshape.fill"), 12, SymbolImages::Weight::regular,
                                 QStringLiteral("Configure"));
    m_deleteButton->setImagePosition(KitButton::ImagePosition::imageOnly);
    m_deleteButton->setSymbol(QStringLiteral("trash"), 12, SymbolImages::Weight::regular, QStringLiteral("Delete"));
    for (KitButton* b : {m_configureButton, m_deleteButton}) {
        b->layer().cornerRadius = 6;
        b->layer().borderWidth = 0.5;
    }
    m_dragHandleView->setAccessibleDescription(QStringLiteral("Drag Handle"));
    connect(m_configureButton, &QAbstractButton::clicked, this, [this] { configureTapped(); });
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { deleteTapped(); });
    connect(m_toggleButton, &QAbstractButton::clicked, this, [this] { toggleTapped(); });
    setupConstraints();
    updateAppearance();
}

void UnifiedListRowView::setupConstraints()
{
    setMinimumHeight(int(configuration.rowHeight));
    resizeEvent(nullptr);
}

void UnifiedListRowView::resizeEvent(QResizeEvent* event)
{
    if (event) LayerWidget::resizeEvent(event);
    m_containerView->setGeometry(rect().adjusted(8, 4, -8, -4));
    const int W = m_containerView->width(), H = m_containerView->height();
    auto centred = [H](int h) { return (H - h) / 2; };
    m_iconImageView->setGeometry(12, centred(20), 20, 20);
    const int handleX = W - 12 - 16;
    m_dragHandleView->setGeometry(handleX, centred(16), 16, 16);
    const int deleteX = handleX - 8 - 20;
    m_deleteButton->setGeometry(deleteX, centred(20), 20, 20);
    const int configureX = deleteX - 8 - 20;
    m_configureButton->setGeometry(configureX, centred(20), 20, 20);
    const int dotX = configureX - 12 - 8;
    m_statusIndicatorView->setGeometry(dotX, centred(8), 8, 8);
    const int titleX = 12 + 20 + 12;
    m_titleLabel->setGeometry(titleX, 0, std::max(0, std::min(m_titleLabel->sizeHint().width(), dotX - 8 - titleX)), H);
    m_toggleButton->setGeometry(0, 0, dotX + 8, H);
    m_toggleButton->raise();
}

void UnifiedListRowView::toggleTapped()
{
    if (onToggle) onToggle(!isItemEnabled);
}

void UnifiedListRowView::configureTapped()
{
    if (onConfigure) onConfigure();
}

void UnifiedListRowView::deleteTapped()
{
    if (onDelete) onDelete();
}

void UnifiedListRowView::setIcon(const QString& symbolName)
{
    m_iconSymbol = symbolName;
    updateAppearance();
}

void UnifiedListRowView::updateAppearance()
{
    const Appearance a = effectiveAppearance();
    const bool dark = isDarkAppearance(a);
    AdaptiveGlassConfiguration c;
    c.kind = AdaptiveGlassSurfaceKind::listItem;
    c.cornerRadius = 8;
    c.tintColor = white(dark ? 0.07 : 0.62);
    c.fallbackTintOpacity = 0.18;
    m_containerView->setConfiguration(c);
    QPalette p = m_titleLabel->palette();
    p.setColor(QPalette::WindowText, KitColors::strongText(a));
    m_titleLabel->setPalette(p);
    if (!m_iconSymbol.isEmpty())
        m_iconImageView->setPixmap(QPixmap::fromImage(SymbolImages::image(m_iconSymbol, 20, KitColors::iconTint(a))));
    m_dragHandleView->setPixmap(
        QPixmap::fromImage(SymbolImages::image(QStringLiteral("line.3.horizontal"), 16, KitColors::mutedText(a))));
    const QColor red = SystemColors::color(SystemColors::Name::red, a);
    for (auto [button, tint] :
         {std::pair<KitButton*, QColor>{m_configureButton, KitColors::iconTint(a)}, {m_deleteButton, red}}) {
        button->setContentTintColor(tint);
        button->layer().backgroundColor = white(dark ? 0.085 : 0.72);
        button->layer().borderColor = dark ? white(0.16) : KitColors::hairline(0.32);
        button->layer().shadowOpacity = 0;
        button->layerDidChange();
    }
}
