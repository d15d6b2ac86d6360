#include "ui/LoadingIndicatorController.h"

#include "ui/KitWindows.h"

#include <QGridLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

LiquidGlassLoadingSpinnerView::LiquidGlassLoadingSpinnerView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(16, 16);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_strokeColor = SystemColors::withAlpha(AppearanceManager::accentColor(), 0.86);
    startSpinning();
}

void LiquidGlassLoadingSpinnerView::startSpinning()
{
    if (m_spinning) return;
    m_spinning = true;
    if (!UiAnimations::enabled()) return;  // the ring stands still when animations are off
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(360.0);
    anim->setDuration(900);
    anim->setLoopCount(-1);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_rotation = v.toDouble();
        update();
    });
    anim->start();
    m_animation = anim;
}

void LiquidGlassLoadingSpinnerView::stopSpinning()
{
    m_spinning = false;
    delete m_animation.data();
}

bool LiquidGlassLoadingSpinnerView::event(QEvent* e)
{
    if (e->type() == AppearanceManager::appearanceChangeEventType()) {
        setStrokeColor(SystemColors::withAlpha(AppearanceManager::accentColor(), 0.86));
        return true;
    }
    return QWidget::event(e);
}

void LiquidGlassLoadingSpinnerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double lw = 2;
    const QRectF r = QRectF(rect()).adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2);
    p.translate(r.center());
    p.rotate(m_rotation);
    p.translate(-r.center());
    QPen pen(m_strokeColor, lw, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Stroke from 0.08 to 0.78 of the circle: a ring with a gap.
    const int start = int(-0.08 * 360 * 16), span = int(-0.70 * 360 * 16);
    p.drawArc(r, start, span);
}

namespace {
class LoadingWindow : public QWidget {
public:
    LoadingWindow()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    {}

protected:
    void paintEvent(QPaintEvent*) override { KitWindows::paintOpaqueSurface(this); }
};
}  // namespace

LoadingIndicatorController::LoadingIndicatorController()
{
    m_indicator = new LiquidGlassLoadingSpinnerView;
    m_cancelButton = new PreferencesHoverIconButton;
    m_glassView = new AdaptiveGlassEffectView(glassConfiguration(AppearanceManager::applicationAppearance()));
    m_window = new LoadingWindow;
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setFixedSize(44, 44);
    KitWindows::applySurfaceShape(m_window, 16);
    buildContent();
}

LoadingIndicatorController::~LoadingIndicatorController()
{
    delete m_window;
}

AdaptiveGlassConfiguration LoadingIndicatorController::glassConfiguration(const Appearance& appearance)
{
    AdaptiveGlassConfiguration c;
    c.kind = AdaptiveGlassSurfaceKind::badge;
    c.cornerRadius = 16;
    c.tintColor = SystemColors::withAlpha(SystemColors::color(SystemColors::Name::controlBackground, appearance), 0.74);
    c.fallbackTintOpacity = AppearanceManager::reduceTransparency() ? 1.0 : 0.76;
    c.shadowOpacityOverride = 0.f;
    return c;
}

void LoadingIndicatorController::buildContent()
{
    if (!m_window) return;
    auto* outer = new QGridLayout(m_window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_glassView, 0, 0);
    m_glassView->setFallbackVisualEffectEnabled(false);
    m_glassView->setFallbackHighlightEnabled(true);
    m_indicator->startSpinning();
    QWidget* host = m_glassView->contentHostView();
    m_indicator->setParent(host);
    m_cancelButton->setParent(host);
    m_cancelButton->setSymbol(QStringLiteral("xmark"), 8, SymbolImages::Weight::semibold, QStringLiteral("Close"));
    m_cancelButton->setBaseTintColor(std::nullopt);
    m_cancelButton->setFixedSize(14, 14);
    QObject::connect(m_cancelButton, &QAbstractButton::clicked, this, [this] { dismissLoading(); });
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 4, 4, 0);
    grid->addWidget(m_indicator, 0, 0, Qt::AlignCenter);
    grid->addWidget(m_cancelButton, 0, 0, Qt::AlignTop | Qt::AlignRight);
    // Centre the spinner in the host, not in the inset cell.
    grid->setContentsMargins(0, 0, 0, 0);
    m_cancelButton->setParent(host);
    grid->removeWidget(m_cancelButton);
    m_cancelButton->move(44 - 4 - 14, 4);
    m_cancelButton->raise();
    refreshAppearance();
}

void LoadingIndicatorController::show(std::function<void()> onCancel, const QPointF& point)
{
    if (!m_window) return;
    m_onCancel = std::move(onCancel);
    const QString label = m_onCancel ? QStringLiteral("Cancel") : QStringLiteral("Close");
    m_cancelButton->setToolTipAndAccessibility(label);
    refreshAppearance();
    KitWindows::setFrameOriginFromCocoa(m_window, point.x() + 10, point.y() + 10);
    m_window->show();
    KitWindows::showOnAllDesktops(m_window);
}

void LoadingIndicatorController::hide()
{
    if (m_window) m_window->hide();
}

void LoadingIndicatorController::refreshAppearance()
{
    m_glassView->setConfiguration(glassConfiguration(AppearanceManager::effectiveAppearance(m_glassView)));
    m_indicator->setStrokeColor(SystemColors::withAlpha(AppearanceManager::accentColor(), 0.86));
    m_cancelButton->setAlphaValue(m_onCancel ? 0.88 : 0.70);
}

void LoadingIndicatorController::dismissLoading()
{
    auto callback = std::move(m_onCancel);
    m_onCancel = nullptr;
    if (m_window) m_window->hide();
    if (callback) callback();
}
