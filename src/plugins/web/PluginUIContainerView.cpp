#include "plugins/web/PluginUIContainerView.h"

#include "ui/AdaptiveGlassEffectView.h"
#include "ui/Appearance.h"
#include "ui/KitButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
AdaptiveGlassConfiguration pluginContainerGlassConfiguration()
{
    AdaptiveGlassConfiguration configuration;
    configuration.kind = AdaptiveGlassSurfaceKind::panel;
    configuration.cornerRadius = 12;
    configuration.tintColor = QColor(255, 255, 255, qRound(0.08 * 255));
    configuration.fallbackTintOpacity = 0.12;
    return configuration;
}
}  // namespace

PluginUIContainerView::PluginUIContainerView(QString title, bool isPinned, std::function<void()> onClose,
                                             std::function<void(bool)> onPinChanged, QWidget* parent)
    : QWidget(parent),
      m_title(std::move(title)),
      m_isPinned(isPinned),
      m_onClose(std::move(onClose)),
      m_onPinChanged(std::move(onPinChanged))
{
    m_glassView = new AdaptiveGlassEffectView(pluginContainerGlassConfiguration(), this);
    m_titleLabel = new QLabel;
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont font = m_titleLabel->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    m_titleLabel->setFont(font);
    m_titleLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    setupViews();
}

void PluginUIContainerView::setupViews()
{
    m_glassView->setFallbackVisualEffectEnabled(true);
    m_glassView->setConfiguration(pluginContainerGlassConfiguration());
    m_glassView->setFallbackHighlightEnabled(false);
    m_glassView->setConfiguration(pluginContainerGlassConfiguration());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_glassView);

    // The title elides at its end in whatever room the header leaves it.
    m_titleLabel->setText(m_title);
    m_titleLabel->setMinimumWidth(0);
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_header = new QWidget;
    m_header->setFixedHeight(headerHeight);
    m_header->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_headerStack = new QHBoxLayout(m_header);
    m_headerStack->setSpacing(8);
    m_headerStack->setContentsMargins(12, 8, 12, 8);
    m_headerStack->addWidget(closeButton(), 0, Qt::AlignVCenter);
    m_headerStack->addWidget(m_titleLabel, 1, Qt::AlignVCenter);
    m_headerStack->addWidget(pinButton(), 0, Qt::AlignVCenter);

    auto* host = new QVBoxLayout(m_glassView->contentHostView());
    host->setContentsMargins(0, 0, 0, 0);
    host->setSpacing(0);
    host->addWidget(m_header);
    host->addStretch(1);
    updateColors();
}

void PluginUIContainerView::embedContentView(QWidget* view)
{
    auto* host = static_cast<QVBoxLayout*>(m_glassView->contentHostView()->layout());
    // The stretch that held the place goes; the page fills what the header leaves.
    if (QLayoutItem* stretch = host->takeAt(1)) delete stretch;
    host->addWidget(view, 1);
    m_content = view;
}

KitButton* PluginUIContainerView::makeHeaderButton()
{
    auto* button = new KitButton;
    button->setImagePosition(KitButton::ImagePosition::imageOnly);
    button->setFixedSize(20, 20);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

KitButton* PluginUIContainerView::closeButton()
{
    if (!m_closeButton) {
        m_closeButton = makeHeaderButton();
        m_closeButton->setSymbol(QStringLiteral("xmark.circle.fill"), 14, SymbolImages::Weight::medium);
        m_closeButton->setToolTipAndAccessibility(QStringLiteral("Close"));
        connect(m_closeButton, &QAbstractButton::clicked, this, [this] { closeClicked(); });
    }
    return m_closeButton;
}

KitButton* PluginUIContainerView::pinButton()
{
    if (!m_pinButton) {
        m_pinButton = makeHeaderButton();
        connect(m_pinButton, &QAbstractButton::clicked, this, [this] { pinClicked(); });
        updatePinButton();
    }
    return m_pinButton;
}

void PluginUIContainerView::closeClicked()
{
    if (m_onClose) m_onClose();
}

void PluginUIContainerView::pinClicked()
{
    m_isPinned = !m_isPinned;
    if (m_onPinChanged) m_onPinChanged(m_isPinned);
    updatePinButton();
}

QColor PluginUIContainerView::titleColor(bool dark)
{
    return dark ? QColor::fromRgbF(1, 1, 1, 0.92) : QColor::fromRgbF(23 / 255.0, 32 / 255.0, 51 / 255.0, 0.94);
}

QColor PluginUIContainerView::headerTint(bool dark)
{
    return dark ? QColor::fromRgbF(1, 1, 1, 0.68) : QColor::fromRgbF(77 / 255.0, 91 / 255.0, 112 / 255.0, 0.82);
}

void PluginUIContainerView::updatePinButton()
{
    if (!m_pinButton) return;
    m_pinButton->setSymbol(m_isPinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"), 14,
                           SymbolImages::Weight::medium);
    m_pinButton->setToolTipAndAccessibility(m_isPinned ? QStringLiteral("Unpin Window") : QStringLiteral("Pin Window"));
    m_pinButton->setContentTintColor(m_isPinned ? AppearanceManager::accentColor()
                                                : headerTint(isDarkAppearance(this)));
}

void PluginUIContainerView::updateColors()
{
    const bool dark = isDarkAppearance(this);
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, titleColor(dark));
    m_titleLabel->setPalette(palette);
    if (m_closeButton) m_closeButton->setContentTintColor(headerTint(dark));
    updatePinButton();
}

bool PluginUIContainerView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == AppearanceManager::appearanceChangeEventType()) updateColors();
    return handled;
}

// The header's background moves the window; our own drag, so it works without a window manager.
void PluginUIContainerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && event->position().y() < headerHeight) {
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - window()->pos();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PluginUIContainerView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void PluginUIContainerView::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}
