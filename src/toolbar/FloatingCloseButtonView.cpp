#include "toolbar/FloatingCloseButtonView.h"

#include "foundation/Localization.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "toolbar/ToolbarStyle.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/SymbolImages.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

FloatingCloseButtonView::FloatingCloseButtonView(QWidget* parent)
    : QWidget(parent), m_glassBackgroundView(nullptr), m_iconImageView(new QLabel)
{
    AdaptiveGlassConfiguration glass;
    glass.kind = AdaptiveGlassSurfaceKind::toolbar;
    glass.cornerRadius = 10;
    m_glassBackgroundView = new AdaptiveGlassEffectView(glass);
    m_glassBackgroundView->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_Hover);
    m_iconImageView->setTextFormat(Qt::PlainText);
    resize(20, 20);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_glassBackgroundView, 0, 0);
    m_iconImageView->setFixedSize(10, 10);
    m_iconImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_iconImageView, 0, 0, Qt::AlignCenter);
    setAccessibleName(localized("Close"));
    setObjectName(QStringLiteral("toolbar.closeButton.view"));
    applyAppearance();
}

void FloatingCloseButtonView::applyAppearance(std::optional<double> cornerRadius)
{
    const double radius = cornerRadius.value_or(std::max(width(), rect().width()) / 2.0);
    const bool rt = AppearanceManager::reduceTransparency();
    const bool material = PreferencesManager::shared().value(Settings::toolbarUsesMaterialBackground);
    const bool dark = isDarkAppearance(this);
    m_glassBackgroundView->setFallbackVisualEffectEnabled(material);
    m_glassBackgroundView->setFallbackHighlightEnabled(!material);
    const ToolbarStyle::CloseButtonLook look = ToolbarStyle::closeButtonLook(m_isHighlighted, rt, material, dark);
    AdaptiveGlassConfiguration glass = m_glassBackgroundView->configuration();
    glass.kind = AdaptiveGlassSurfaceKind::toolbar;
    glass.cornerRadius = radius;
    glass.tintColor = look.tint;
    glass.fallbackTintOpacity = look.fallbackTintOpacity;
    m_glassBackgroundView->setConfiguration(glass);
    QPixmap cross = QPixmap::fromImage(SymbolImages::image(QStringLiteral("xmark"), 10, look.icon, devicePixelRatioF(),
                                                           SymbolImages::Weight::semibold));
    cross.setDevicePixelRatio(devicePixelRatioF());
    m_iconImageView->setPixmap(cross);
}

bool FloatingCloseButtonView::event(QEvent* e)
{
    const bool handled = QWidget::event(e);
    if (e->type() == AppearanceManager::appearanceChangeEventType()) applyAppearance();
    return handled;
}

void FloatingCloseButtonView::enterEvent(QEnterEvent*)
{
    m_isHighlighted = true;
    applyAppearance();
}

void FloatingCloseButtonView::leaveEvent(QEvent*)
{
    m_isHighlighted = false;
    applyAppearance();
}

void FloatingCloseButtonView::mouseReleaseEvent(QMouseEvent*)
{
    // Wherever the mouse is released.
    if (onClick) onClick();
}

void FloatingCloseButtonView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    applyAppearance(width() / 2.0);
}
