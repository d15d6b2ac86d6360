#include "feedback/ImageToastControls.h"

#include "feedback/FeedbackStyle.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/Colors.h"
#include "ui/SymbolImages.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QColor toastAccent(double alpha)
{
    return SystemColors::withAlpha(AppearanceManager::accentColor(), alpha);
}

QColor toastSystem(SystemColors::Name name, const Appearance& a, double alpha = 1.0)
{
    return SystemColors::withAlpha(SystemColors::color(name, a), alpha);
}

// A tint over a colour that may be translucent itself (the secondary label colour is): the
// colour keeps its own alpha, scaled by the tint's.
QColor toastScaledAlpha(const QColor& c, double alpha)
{
    return SystemColors::withAlpha(c, c.alphaF() * alpha);
}

QColor toastSurface(const Appearance& a)
{
    return isDarkAppearance(a) ? SystemColors::color(SystemColors::Name::windowBackground, a) : QColor(Qt::white);
}

}  // namespace

QPainterPath imageToastMaskedRoundedRect(const QRectF& rect, double radius, int maskedCorners)
{
    QPainterPath path;
    if (rect.isEmpty()) return path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    const double d = 2 * r;
    namespace C = ImageToastLayerCorners;
    auto rounded = [&](int corner) { return r > 0 && (maskedCorners & corner); };
    path.moveTo(rect.left() + (rounded(C::minXMinY) ? r : 0), rect.top());
    if (rounded(C::maxXMinY)) {
        path.lineTo(rect.right() - r, rect.top());
        path.arcTo(QRectF(rect.right() - d, rect.top(), d, d), 90, -90);
    } else {
        path.lineTo(rect.topRight());
    }
    if (rounded(C::maxXMaxY)) {
        path.lineTo(rect.right(), rect.bottom() - r);
        path.arcTo(QRectF(rect.right() - d, rect.bottom() - d, d, d), 0, -90);
    } else {
        path.lineTo(rect.bottomRight());
    }
    if (rounded(C::minXMaxY)) {
        path.lineTo(rect.left() + r, rect.bottom());
        path.arcTo(QRectF(rect.left(), rect.bottom() - d, d, d), 270, -90);
    } else {
        path.lineTo(rect.bottomLeft());
    }
    if (rounded(C::minXMinY)) {
        path.lineTo(rect.left(), rect.top() + r);
        path.arcTo(QRectF(rect.left(), rect.top(), d, d), 180, -90);
    } else {
        path.lineTo(rect.topLeft());
    }
    path.closeSubpath();
    return path;
}

namespace ImageToastPalette {
QColor accentStroke(const Appearance& a)
{
    return toastAccent(isDarkAppearance(a) ? 0.26 : 0.16);
}
QColor hoverFill(const Appearance& a)
{
    if (AppearanceManager::reduceTransparency()) return toastSurface(a);
    return toastSystem(SystemColors::Name::textBackground, a, 0.5);
}
QColor promptEditorFill(const Appearance& a)
{
    if (AppearanceManager::reduceTransparency())
        return isDarkAppearance(a) ? QColor::fromRgbF(0.12, 0.12, 0.12) : QColor::fromRgbF(0.955, 0.975, 1.0);
    return toastAccent(isDarkAppearance(a) ? 0.11 : 0.07);
}
QColor promptEditorBorder(const Appearance& a)
{
    return toastAccent(isDarkAppearance(a) ? 0.18 : 0.12);
}
QColor overlayTint(const Appearance& a)
{
    return AppearanceManager::reduceTransparency() ? toastSurface(a) : toastAccent(0.10);
}
QColor previewSurfaceTint(const Appearance& a)
{
    return AppearanceManager::reduceTransparency() ? toastSurface(a) : toastAccent(isDarkAppearance(a) ? 0.14 : 0.09);
}
QColor chipTint(const Appearance& a)
{
    return AppearanceManager::reduceTransparency() ? toastSurface(a) : toastAccent(isDarkAppearance(a) ? 0.09 : 0.055);
}
QColor dividerColor(const Appearance& a)
{
    return SystemColors::withAlpha(AdaptiveGlassKindStyle::separatorColor(AdaptiveGlassSurfaceKind::listItem, a),
                                   isDarkAppearance(a) ? 0.26 : 0.18);
}
QColor pillFill(const Appearance& a, bool pressed, bool hovering)
{
    const bool dark = isDarkAppearance(a);
    if (pressed) return toastAccent(dark ? 0.25 : 0.16);
    if (hovering) return toastAccent(dark ? 0.21 : 0.13);
    return toastAccent(dark ? 0.16 : 0.095);
}
}  // namespace ImageToastPalette

// --- Hover button ---

void ImageToastHoverButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    applyStyle();
    QPushButton::enterEvent(event);
}

void ImageToastHoverButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    applyStyle();
    QPushButton::leaveEvent(event);
}

void ImageToastHoverButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) applyStyle();
}

// Appearance changes arrive as an event of their own, not as a change event.
bool ImageToastHoverButton::event(QEvent* event)
{
    const bool handled = QPushButton::event(event);
    if (event->type() == AppearanceManager::appearanceChangeEventType() || event->type() == QEvent::ParentChange)
        applyStyle();
    return handled;
}

// --- Icon button ---

ImageToastIconButton::ImageToastIconButton(const QString& symbol, const std::optional<QString>& activeSymbol,
                                           const QString& toolTip, Style style)
    : symbolName(symbol), activeSymbolName(activeSymbol), m_style(style)
{
    setToolTip(toolTip);
    setFixedSize(28, 28);
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
    applyStyle();
}

QString ImageToastIconButton::currentSymbolName() const
{
    return showsAccentState && activeSymbolName ? *activeSymbolName : symbolName;
}

void ImageToastIconButton::applyStyle()
{
    const Appearance a = AppearanceManager::effectiveAppearance(this);
    const bool dark = isDarkAppearance(a);
    const bool pressed = isDown();
    const QColor accent = AppearanceManager::accentColor();
    const QColor secondary = SystemColors::color(SystemColors::Name::secondaryLabel, a);
    if (m_style == Style::accent) {
        m_fill = pressed      ? toastAccent(dark ? 0.12 : 0.08)
                 : m_hovering ? toastAccent(dark ? 0.10 : 0.06)
                              : QColor(Qt::transparent);
        m_tint = toastScaledAlpha(accent, isEnabled() ? 1.0 : 0.55);
    } else if (showsAccentState) {
        m_fill = pressed || m_hovering ? toastAccent(dark ? 0.10 : 0.07) : QColor(Qt::transparent);
        m_tint = accent;
    } else {
        m_fill = pressed || m_hovering ? ImageToastPalette::hoverFill(a) : QColor(Qt::transparent);
        m_tint = toastScaledAlpha(secondary, isEnabled() ? 1.0 : 0.55);
    }
    update();
}

void ImageToastIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.72);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, isDown() ? m_fill.darker(105) : m_fill);
    const QImage symbol =
        SymbolImages::image(currentSymbolName(), 12, m_tint, devicePixelRatioF(), SymbolImages::Weight::medium);
    if (!symbol.isNull()) {
        const QSizeF s = QSizeF(symbol.size()) / symbol.devicePixelRatio();
        p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), symbol);
    }
}

// --- Pill button ---

ImageToastPillButton::ImageToastPillButton(const QString& title, const std::optional<QString>& symbol, Style style,
                                           const QString& toolTip)
    : m_symbolName(symbol), m_style(style)
{
    setToolTip(toolTip);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(30);
    setFlat(true);
    m_iconView = new QLabel;
    m_iconView->setTextFormat(Qt::PlainText);
    m_iconView->setFixedSize(13, 13);
    m_iconView->setScaledContents(true);
    m_titleLabel = new QLabel(title);
    m_titleLabel->setTextFormat(Qt::PlainText);
    // Inside a button a label would take the button's text role and ignore the title colour.
    m_titleLabel->setForegroundRole(QPalette::WindowText);
    m_iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(11, 0, 11, 0);
    outer->addStretch();
    m_contentStack = new QHBoxLayout;
    m_contentStack->setSpacing(5);
    m_contentStack->addWidget(m_iconView);
    m_contentStack->addWidget(m_titleLabel);
    outer->addLayout(m_contentStack);
    outer->addStretch();
    applyStyle();
}

void ImageToastPillButton::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
    applyStyle();
}

void ImageToastPillButton::setFixedWidthOrNone(std::optional<int> width)
{
    if (width) {
        setFixedWidth(*width);
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void ImageToastPillButton::setLayerMaskedCorners(int corners)
{
    m_maskedCorners = corners;
    update();
}

void ImageToastPillButton::applyStyle()
{
    const Appearance a = AppearanceManager::effectiveAppearance(this);
    const QColor accent = AppearanceManager::accentColor();
    const bool enabled = isEnabled();
    const bool primary = m_style == Style::primary;
    QColor iconTint;
    if (primary) {
        m_titleColor = QColor::fromRgbF(1, 1, 1, enabled ? 1.0 : 0.72);
        iconTint = m_titleColor;
        m_fill = isDown()     ? blendedColor(accent, 0.12, Qt::black)
                 : m_hovering ? blendedColor(accent, 0.06, Qt::white)
                              : accent;
        m_border.reset();
    } else {
        m_titleColor = SystemColors::withAlpha(accent, enabled ? 1.0 : 0.55);
        iconTint = SystemColors::withAlpha(accent, enabled ? 0.9 : 0.48);
        m_fill = ImageToastPalette::pillFill(a, isDown(), m_hovering);
        m_border = ImageToastPalette::accentStroke(a);
    }
    m_titleLabel->setFont(FeedbackStyle::font(11.5, QFont::DemiBold));
    FeedbackStyle::setLabelColor(m_titleLabel, m_titleColor);
    const bool hasTitle = !m_titleLabel->text().isEmpty();
    m_titleLabel->setVisible(hasTitle);
    if (m_symbolName) {
        QPixmap pixmap =
            QPixmap::fromImage(SymbolImages::image(*m_symbolName, 13, iconTint, 2.0, SymbolImages::Weight::semibold));
        pixmap.setDevicePixelRatio(2.0);
        m_iconView->setPixmap(pixmap);
        m_iconView->show();
        m_contentStack->setSpacing(hasTitle ? 5 : 0);
    } else {
        m_iconView->clear();
        m_iconView->hide();
        m_contentStack->setSpacing(0);
    }
    update();
}

void ImageToastPillButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.72);
    const QPainterPath path =
        imageToastMaskedRoundedRect(QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3), 7, m_maskedCorners);
    p.fillPath(path, m_fill);
    if (showsBorder && m_border) p.strokePath(path, QPen(*m_border, 0.6));
}

// --- Button pair ---

ImageToastButtonPair::ImageToastButtonPair(ImageToastPillButton* first, ImageToastPillButton* second, QWidget* parent)
    : LayerWidget(parent), m_first(first), m_second(second)
{
    layer().cornerRadius = 8;
    layer().borderWidth = 0.6;
    m_separator = new LayerWidget;
    m_separator->setFixedSize(1, 30);
    first->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(first, 1);
    row->addWidget(m_separator);
    row->addWidget(second);
    setSecondVisible(true);
}

void ImageToastButtonPair::setSecondVisible(bool visible)
{
    m_second->setVisible(visible);
    m_separator->setVisible(visible);
    m_first->setLayerMaskedCorners(visible ? ImageToastLayerCorners::leading : ImageToastLayerCorners::all);
    m_second->setLayerMaskedCorners(ImageToastLayerCorners::trailing);
}

// --- Card background ---

ImageToastPosterBackgroundView::ImageToastPosterBackgroundView(QWidget* parent) : LayerWidget(parent)
{
    layer().cornerRadius = 12;
    resetBorder();
}

void ImageToastPosterBackgroundView::resetBorder()
{
    layer().borderWidth = 0;
    layer().borderColor = Qt::transparent;
    layerDidChange();
}

void ImageToastPosterBackgroundView::viewDidChangeEffectiveAppearance()
{
    resetBorder();
}

void ImageToastPosterBackgroundView::resizeEvent(QResizeEvent* event)
{
    LayerWidget::resizeEvent(event);
    setMask(QRegion(continuousRoundedRect(QRectF(rect()), layer().cornerRadius).toFillPolygon().toPolygon()));
}

// --- Poster image ---

QRectF ImageToastPosterImageView::drawnRect() const
{
    if (image.isNull() || width() <= 0 || height() <= 0) return {};
    const QSizeF s(std::max(1, image.width()), std::max(1, image.height()));
    const double k = std::max(width() / s.width(), height() / s.height());
    const QSizeF drawn = s * k;
    return QRectF(QPointF(width() / 2.0 - drawn.width() / 2, height() / 2.0 - drawn.height() / 2), drawn);
}

void ImageToastPosterImageView::setAlphaValue(double alpha)
{
    m_alpha = alpha;
    update();
}

void ImageToastPosterImageView::paintEvent(QPaintEvent*)
{
    const QRectF target = drawnRect();
    if (target.isEmpty()) return;
    QPainter p(this);
    p.setOpacity(m_alpha);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    p.drawImage(target, image);
}

// --- Metadata chip ---

ImageToastMetadataChipView::ImageToastMetadataChipView(QWidget* parent) : QWidget(parent)
{
    m_glassView = new AdaptiveGlassEffectView(AdaptiveGlassConfiguration{}, this);
    m_glassView->setFallbackVisualEffectEnabled(false);
    m_glassView->applyConfiguration();
    m_glassView->setFallbackHighlightEnabled(true);
    m_glassView->applyConfiguration();
    setFixedHeight(44);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_glassView, 0, 0);
    m_titleLabel = new QLabel;
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_valueLabel = new QLabel;
    m_valueLabel->setTextFormat(Qt::PlainText);
    m_valueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(m_glassView->contentHostView());
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(1);
    column->addStretch();
    column->addWidget(m_titleLabel);
    column->addWidget(m_valueLabel);
    column->addStretch();
    refresh();
}

bool ImageToastMetadataChipView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == AppearanceManager::appearanceChangeEventType()) refresh();
    return handled;
}

void ImageToastMetadataChipView::refresh()
{
    const Appearance a = AppearanceManager::effectiveAppearance(this);
    const bool dark = isDarkAppearance(a);
    AdaptiveGlassConfiguration c;
    c.kind = AdaptiveGlassSurfaceKind::badge;
    c.cornerRadius = 10;
    if (AppearanceManager::reduceTransparency()) {
        c.tintColor = dark ? SystemColors::color(SystemColors::Name::windowBackground, a) : QColor(Qt::white);
        c.fallbackTintOpacity = 1.0;
    } else {
        c.tintColor = ImageToastPalette::chipTint(a);
        c.fallbackTintOpacity = 0.18;
    }
    m_glassView->setConfiguration(c);
    QFont titleFont = FeedbackStyle::font(9, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.36);
    m_titleLabel->setFont(titleFont);
    FeedbackStyle::setLabelColor(m_titleLabel,
                                 SystemColors::withAlpha(AppearanceManager::accentColor(), dark ? 0.9 : 0.82));
    m_titleLabel->setText(currentTitle.toUpper());
    m_valueLabel->setFont(FeedbackStyle::font(12, QFont::Bold));
    FeedbackStyle::setLabelColor(m_valueLabel, SystemColors::color(SystemColors::Name::label, a));
    m_valueLabel->setText(currentValue);
}
