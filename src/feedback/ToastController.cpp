#include "feedback/ToastController.h"

#include "feedback/FeedbackStyle.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/Appearance.h"
#include "ui/KitWindows.h"
#include "ui/SymbolImages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The toast's window and content view: reports the pointer entering and leaving it.
class ToastContainerView : public QWidget {
public:
    ToastContainerView()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("feedback.toast"));
    }
    std::function<void()> onMouseEntered;
    std::function<void()> onMouseExited;

protected:
    void enterEvent(QEnterEvent*) override
    {
        if (onMouseEntered) onMouseEntered();
    }
    void leaveEvent(QEvent*) override
    {
        if (onMouseExited) onMouseExited();
    }
    void paintEvent(QPaintEvent*) override { KitWindows::paintOpaqueSurface(this); }
};

// The light sheen of the glass card; transparent to clicks.
class ToastChromeHighlightView : public QWidget {
public:
    explicit ToastChromeHighlightView(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.8, 0.8, -0.8, -0.8);
        QPainterPath clip;
        clip.addRoundedRect(r, 12, 12);
        p.setClipPath(clip);
        // Widget y grows downwards: the top edge is r.top().
        QLinearGradient gradient(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.58));
        gradient.setColorAt(0.52, QColor::fromRgbF(1, 1, 1, 0.34));
        gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.20));
        p.fillRect(r, gradient);
        QPainterPath sheen;
        sheen.addRoundedRect(QRectF(r.left() + 7, r.top() + 1.2, std::max(r.width() - 14, 0.0), 1.2), 0.6, 0.6);
        p.fillPath(sheen, QColor::fromRgbF(1, 1, 1, 0.48));
        const QRectF glow(r.left() + 0.12 * r.width(), r.bottom() - 0.18 * r.height() - 0.52 * r.height(),
                          0.76 * r.width(), 0.52 * r.height());
        QPainterPath oval;
        oval.addEllipse(glow);
        p.fillPath(oval, QColor::fromRgbF(1, 1, 1, 0.12));
    }
};

int toastTextWidth(const QLabel* label)
{
    if (label->text().isEmpty()) return 0;
    return int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())));
}

}  // namespace

ToastController::ToastController(const std::optional<QString>& title, const QString& message,
                                 const std::optional<QString>& symbolName, const QColor& tint)
{
    m_iconImageView = new QLabel;
    m_iconImageView->setTextFormat(Qt::PlainText);
    m_titleLabel = new QLabel;
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_messageLabel = new QLabel;
    m_messageLabel->setTextFormat(Qt::PlainText);
    AdaptiveGlassConfiguration glass;
    glass.kind = AdaptiveGlassSurfaceKind::hud;
    glass.cornerRadius = 12;
    glass.tintColor = QColor::fromRgbF(1, 1, 1, 0.86);
    glass.fallbackTintOpacity = AppearanceManager::reduceTransparency() ? 0.92 : 0.26;
    glass.outlineColor = QColor(Qt::transparent);
    glass.shadowOpacityOverride = 0.f;
    m_glassView = new AdaptiveGlassEffectView(glass);

    auto* container = new ToastContainerView;
    m_window = container;
    QPointer<ToastController> weak(this);
    container->onMouseEntered = [weak] {
        if (weak) weak->pauseAutoHide();
    };
    container->onMouseExited = [weak] {
        if (weak) weak->resumeAutoHide();
    };

    if (symbolName) {
        const QImage image = SymbolImages::image(*symbolName, 18, tint, 2.0, SymbolImages::Weight::semibold);
        if (!image.isNull()) {
            QPixmap pixmap = QPixmap::fromImage(image);
            pixmap.setDevicePixelRatio(2.0);
            m_iconImageView->setPixmap(pixmap);
        }
    }
    m_titleLabel->setText(title.value_or(QString()));
    m_messageLabel->setText(message);

    // The view tree.
    auto* outer = new QGridLayout(container);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_glassView, 0, 0);
    QWidget* host = m_glassView->contentHostView();
    auto* hostGrid = new QGridLayout(host);
    hostGrid->setContentsMargins(0, 0, 0, 0);
    hostGrid->addWidget(new ToastChromeHighlightView(host), 0, 0);

    const bool hasIcon = !m_iconImageView->pixmap().isNull();
    m_iconImageView->setFixedSize(18, 18);
    m_iconImageView->setScaledContents(true);
    m_iconImageView->setVisible(hasIcon);

    const bool hasTitle = !m_titleLabel->text().isEmpty();
    m_titleLabel->setFont(FeedbackStyle::font(13, QFont::DemiBold));
    FeedbackStyle::setLabelColor(m_titleLabel, QColor::fromRgbF(0, 0, 0, 0.82));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setVisible(hasTitle);
    m_messageLabel->setFont(hasTitle ? FeedbackStyle::font(13) : FeedbackStyle::font(14, QFont::Medium));
    FeedbackStyle::setLabelColor(m_messageLabel, QColor::fromRgbF(0, 0, 0, 0.74));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);

    m_columnWidth = std::clamp(std::max(toastTextWidth(m_titleLabel), toastTextWidth(m_messageLabel)), 140, 420);
    auto* column = new QWidget;
    column->setFixedWidth(m_columnWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(hasTitle ? 2 : 0);
    columnLayout->addWidget(m_titleLabel);
    columnLayout->addWidget(m_messageLabel);
    m_messageLabel->setFixedWidth(m_columnWidth);
    m_messageLabel->setMinimumHeight(m_messageLabel->heightForWidth(m_columnWidth));

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(14, 12, 14, 12);
    rowLayout->setSpacing(hasIcon ? 10 : 0);
    rowLayout->addWidget(m_iconImageView, 0, Qt::AlignTop);
    rowLayout->addWidget(column, 0, Qt::AlignTop);
    hostGrid->addWidget(row, 0, 0);
    row->raise();

    container->setFixedSize(container->sizeHint());
    KitWindows::applySurfaceShape(container, 12);
}

ToastController::~ToastController()
{
    cancelHideTimer();
    delete m_window;
}

void ToastController::show(const QPointF& origin, double duration)
{
    if (!m_window) return;
    KitWindows::setFrameOriginFromCocoa(m_window, origin.x(), origin.y());
    m_window->setWindowOpacity(0);
    m_window->show();
    m_window->raise();
    KitWindows::showOnAllDesktops(m_window);
    QPointer<QWidget> window = m_window;
    UiAnimations::run(m_window, 0.2, [window](double t) {
        if (window) window->setWindowOpacity(t);
    });
    armHideTimer(duration);
}

void ToastController::hide()
{
    cancelHideTimer();
    if (!m_window || !m_window->isVisible()) return;
    QPointer<QWidget> window = m_window;
    UiAnimations::run(m_window, 0.3, [window](double t) {
        if (!window) return;
        window->setWindowOpacity(1 - t);
        if (t >= 1) {
            window->hide();
            window->setWindowOpacity(1);
        }
    });
}

void ToastController::close()
{
    cancelHideTimer();
    if (m_window) m_window->close();
}

void ToastController::pauseAutoHide()
{
    cancelHideTimer();
}

void ToastController::resumeAutoHide()
{
    armHideTimer(1.5);
}

void ToastController::armHideTimer(double seconds)
{
    cancelHideTimer();
    QPointer<ToastController> weak(this);
    m_hideTimer = Scheduler::shared().after(fromSeconds(seconds), [weak] {
        if (!weak) return;
        weak->m_hideTimer = 0;
        weak->hide();
    });
}

void ToastController::cancelHideTimer()
{
    if (m_hideTimer) Scheduler::shared().cancel(m_hideTimer);
    m_hideTimer = 0;
}
