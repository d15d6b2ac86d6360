#include "ui/KitButton.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

KitButton::KitButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
}

KitButton::~KitButton()
{
    delete m_shadow.data();
}

void KitButton::layerDidChange()
{
    update();
    LayerShadowWidget::update(
        this, m_shadow, [this]() -> const LayerStyle& { return m_layer; }, [this] { return m_alpha; });
}

void KitButton::setSymbol(const QString& symbolName, double pointSize, SymbolImages::Weight weight,
                          const QString& description)
{
    m_symbolName = SymbolImages::exists(symbolName) ? symbolName : QString();
    m_symbolPointSize = pointSize;
    m_symbolWeight = weight;
    m_image = QImage();
    if (!description.isEmpty()) setAccessibleDescription(description);
    updateGeometry();
    update();
}

void KitButton::setImage(const QImage& image)
{
    m_image = image;
    m_symbolName.clear();
    updateGeometry();
    update();
}

QSizeF KitButton::imageSize() const
{
    if (!m_symbolName.isEmpty()) return {m_symbolPointSize, m_symbolPointSize};
    if (!m_image.isNull()) return QSizeF(m_image.size()) / m_image.devicePixelRatio();
    return {0, 0};
}

void KitButton::setToolTipAndAccessibility(const QString& text)
{
    setToolTip(text);
    setAccessibleName(text);
}

double KitButton::titleWidth() const
{
    return QFontMetricsF(font()).horizontalAdvance(text());
}

QSize KitButton::baseIntrinsicSize() const
{
    const QSizeF img = m_imagePosition == ImagePosition::noImage ? QSizeF() : imageSize();
    const bool showsTitle = m_imagePosition != ImagePosition::imageOnly && !text().isEmpty();
    const double tw = showsTitle ? titleWidth() : 0;
    const double gap = showsTitle && img.width() > 0 ? 4 : 0;
    const double h = std::max(img.height(), showsTitle ? QFontMetricsF(font()).height() : 0.0);
    return QSize(int(std::ceil(img.width() + gap + tw + 12)), int(std::ceil(h + 6)));
}

bool KitButton::event(QEvent* e)
{
    if (e->type() == AppearanceManager::appearanceChangeEventType()) {
        viewDidChangeEffectiveAppearance();
        update();
        return true;
    }
    switch (e->type()) {
    case QEvent::HoverEnter:
    case QEvent::Enter:
        if (!m_hovered) {
            m_hovered = true;
            hoverDidChange();
            emit hoverChanged(true);
        }
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        if (m_hovered) {
            m_hovered = false;
            hoverDidChange();
            emit hoverChanged(false);
        }
        break;
    default: break;
    }
    LayerShadowWidget::track(
        this, m_shadow, e, [this]() -> const LayerStyle& { return m_layer; }, [this] { return m_alpha; });
    return QAbstractButton::event(e);
}

void KitButton::changeEvent(QEvent* e)
{
    QAbstractButton::changeEvent(e);
}

void KitButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(m_alpha);
    p.setRenderHint(QPainter::Antialiasing);
    paintLayer(p, QRectF(rect()), m_layer);

    const QSizeF img = m_imagePosition == ImagePosition::noImage ? QSizeF() : imageSize();
    const bool showsTitle = m_imagePosition != ImagePosition::imageOnly && !text().isEmpty();
    const QFontMetricsF fm(font());
    const double tw = showsTitle ? fm.horizontalAdvance(text()) : 0;
    const double gap = showsTitle && img.width() > 0 ? 5 : 0;
    // Scale the image down proportionally when it does not fit.
    QSizeF drawImg = img;
    if (drawImg.height() > height() - 2 && drawImg.height() > 0) drawImg *= (height() - 2) / drawImg.height();
    const double total = drawImg.width() + gap + tw;
    double x = (width() - total) / 2.0;
    if (drawImg.width() > 0) {
        const QRectF target(x, (height() - drawImg.height()) / 2.0, drawImg.width(), drawImg.height());
        if (!m_symbolName.isEmpty()) {
            const QColor tint = m_contentTint.isValid() ? m_contentTint : palette().color(QPalette::ButtonText);
            p.drawImage(target, SymbolImages::image(m_symbolName, m_symbolPointSize, tint, devicePixelRatioF() * 2,
                                                    m_symbolWeight));
        } else {
            p.drawImage(target, m_image);
        }
        x += drawImg.width() + gap;
    }
    if (showsTitle) {
        const QColor tc = m_titleColor.isValid()    ? m_titleColor
                          : m_contentTint.isValid() ? m_contentTint
                                                    : palette().color(QPalette::ButtonText);
        p.setPen(tc);
        p.setFont(font());
        const QString elided = fm.elidedText(text(), Qt::ElideRight, std::max(0.0, width() - x));
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, elided);
    }
}
