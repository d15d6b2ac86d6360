#include "toolbar/NativeToolbarPresenter.h"

#include "access/AccessibilityManager.h"
#include "diagnostics/events/ToolbarDiagnostics.h"
#include "toolbar/FloatingCloseButtonView.h"
#include "toolbar/ToolbarMetrics.h"
#include "toolbar/ToolbarObserver.h"
#include "toolbar/ToolbarPlacement.h"
#include "toolbar/ToolbarRootView.h"
#include "toolbar/ToolbarScreens.h"
#include "toolbar/ToolbarViewController.h"
#include "ui/FloatingGlassPanel.h"
#include "ui/KitWindows.h"

#include <QGridLayout>

namespace {
std::optional<QRectF>& presenterAvoidanceFrame()
{
    static std::optional<QRectF> frame;
    return frame;
}
std::function<QList<QRectF>()>& presenterOverlayFramesProvider()
{
    static std::function<QList<QRectF>()> provider;
    return provider;
}
std::function<bool()>& presenterTrustedProvider()
{
    static std::function<bool()> provider;
    return provider;
}
}  // namespace

std::optional<QRectF> NativeToolbarPresenter::toolbarAvoidanceFrame()
{
    return presenterAvoidanceFrame();
}
void NativeToolbarPresenter::setToolbarAvoidanceFrame(const std::optional<QRectF>& frame)
{
    presenterAvoidanceFrame() = frame;
}
void NativeToolbarPresenter::setOCROverlayInteractiveFramesProvider(std::function<QList<QRectF>()> provider)
{
    presenterOverlayFramesProvider() = std::move(provider);
}
QList<QRectF> NativeToolbarPresenter::ocrOverlayInteractiveFrames()
{
    return presenterOverlayFramesProvider() ? presenterOverlayFramesProvider()() : QList<QRectF>{};
}
void NativeToolbarPresenter::setAccessibilityTrustedProvider(std::function<bool()> provider)
{
    presenterTrustedProvider() = std::move(provider);
}
bool NativeToolbarPresenter::isAccessibilityTrusted()
{
    return presenterTrustedProvider() ? presenterTrustedProvider()() : AccessibilityManager::shared().isTrusted();
}

NativeToolbarPresenter::NativeToolbarPresenter() : m_toolbarViewController(std::make_unique<ToolbarViewController>())
{
    const std::weak_ptr<bool> alive = m_alive;
    m_toolbarViewController->onActionClick = [this, alive](const QString& id, const std::optional<QUuid>& interaction) {
        if (alive.lock() && m_delegate) m_delegate->presenterDidSelectAction(id, interaction);
    };
    m_toolbarViewController->onFileDragActionDrop =
        [this, alive](const QString& id, const FileDragResourcePayload& payload,
                      const std::optional<QPointF>& dropPoint, const std::optional<QUuid>& interaction) {
            if (alive.lock() && m_delegate) m_delegate->presenterDidDropFiles(id, payload, dropPoint, interaction);
        };
}

NativeToolbarPresenter::~NativeToolbarPresenter()
{
    *m_alive = false;
    m_observer.reset();
    delete m_closeButtonPanel;
    if (m_toolbarPanel) {
        // The panel holds the view controller's root view: give it back before the panel goes.
        m_toolbarPanel->setHostedContentView(nullptr);
        delete m_toolbarPanel;
    }
}

void NativeToolbarPresenter::createPanel()
{
    FloatingGlassPanel::Options options;
    options.styleMask = FloatingGlassPanel::nonactivatingPanel;
    options.level = FloatingGlassPanel::Level::status;
    options.movableByWindowBackground = true;
    options.takesFocus = false;
    options.glassConfiguration.kind = AdaptiveGlassSurfaceKind::panel;
    options.glassConfiguration.cornerRadius = m_toolbarViewController->toolbarCornerRadius();
    m_toolbarPanel = new FloatingGlassPanel(options);
    m_toolbarPanel->setObjectName(QStringLiteral("toolbar.panel"));
    // The view controller draws the toolbar's own background.
    m_toolbarPanel->glassView()->setGlassBackgroundHidden(true);
    m_toolbarPanel->setHostedContentView(m_toolbarViewController->view());
    m_toolbarPanel->resize(m_toolbarViewController->fittingSize());
    m_observer = std::make_unique<ToolbarObserver>(m_toolbarPanel);
    const std::weak_ptr<bool> alive = m_alive;
    m_observer->onShouldHide = [this, alive] {
        if (alive.lock() && m_delegate) m_delegate->presenterDidRequestDismiss();
    };
}

QRectF NativeToolbarPresenter::panelFrame() const
{
    return m_toolbarPanel ? KitWindows::frameInCocoa(m_toolbarPanel) : QRectF();
}

bool NativeToolbarPresenter::isPanelVisible() const
{
    return m_toolbarPanel && m_toolbarPanel->isVisible();
}

void NativeToolbarPresenter::present(const QList<QuivyxActionPtr>& actions, const QRectF& selectionFrame)
{
    ToolbarDiagnostics::presenterReceived(int(actions.size()));
    if (!m_toolbarPanel) createPanel();

    const QRectF screen = ToolbarPlacement::chooseScreenFrame(selectionFrame, ToolbarScreens::visibleFrames(),
                                                              ToolbarScreens::mainVisibleFrame());
    m_lastScreenFrame = screen;
    const ToolbarPlacement::SizeLimits limits =
        ToolbarPlacement::sizeLimits(screen, ToolbarMetrics::current().itemHeight);

    ToolbarViewController& vc = *m_toolbarViewController;
    vc.currentActions = actions;
    vc.maxToolbarWidth = limits.maxWidth;
    vc.maxToolbarHeight = limits.maxHeight;
    vc.acceptsFileDragDrops = acceptsFileDragDrops;
    vc.layoutOrientationOverride = layoutOrientationOverride;
    vc.itemDisplayOptionsOverride = itemDisplayOptionsOverride;
    vc.applyStackOrientation();
    vc.applyBackgroundStyle();
    vc.rebuildItemStack();
    vc.installContentView();
    AdaptiveGlassConfiguration shape = m_toolbarPanel->glassView()->configuration();
    shape.cornerRadius = vc.toolbarCornerRadius();
    m_toolbarPanel->glassView()->setConfiguration(shape);
    m_toolbarPanel->resize(vc.fittingSize());

    const bool trusted = isAccessibilityTrusted();
    m_observer->stopMonitoring();
    m_observer->selectionFrame = selectionFrame;
    m_observer->isMouseInsideSafeArea = true;
    if (trusted)
        m_observer->startMonitoring();
    else
        m_observer->startBasicMonitoring();

    const QSizeF size = m_toolbarPanel->size();
    ToolbarDiagnostics::layout(size, selectionFrame, screen, limits.maxWidth, limits.maxHeight);
    const ToolbarPlacement::PanelSettings settings = ToolbarPlacement::readPanelSettings(layoutOrientationOverride);
    const QPointF origin =
        ToolbarPlacement::panelOrigin(size, selectionFrame, screen, settings, toolbarAvoidanceFrame());
    KitWindows::setFrameOriginFromCocoa(m_toolbarPanel, origin.x(), origin.y());
    m_toolbarPanel->show();
    m_toolbarPanel->raise();
    ToolbarDiagnostics::presentationCompleted(panelFrame(), m_toolbarPanel->isVisible(), acceptsFileDragDrops);

    const QList<QRectF> overlayFrames = ocrOverlayInteractiveFrames();
    if (trusted) {
        removeCloseButton();
        m_observer->additionalInteractiveFrames = overlayFrames;
    } else {
        placeCloseButton(settings.orientation, panelFrame(), selectionFrame, screen);
        m_observer->additionalInteractiveFrames =
            QList<QRectF>{KitWindows::frameInCocoa(m_closeButtonPanel)} + overlayFrames;
    }
}

void NativeToolbarPresenter::placeCloseButton(ToolbarOrientation orientation, const QRectF& panel,
                                              const QRectF& selection, const QRectF& screen)
{
    const QPointF origin = ToolbarPlacement::closeButtonOrigin(orientation, panel, selection, screen);
    if (!m_closeButtonPanel) {
        m_closeButtonPanel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                      Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint);
        m_closeButtonPanel->setAttribute(Qt::WA_ShowWithoutActivating);
        m_closeButtonPanel->setAttribute(Qt::WA_TranslucentBackground);
        m_closeButtonPanel->setObjectName(QStringLiteral("toolbar.closeButton.panel"));
        m_closeButtonPanel->setFixedSize(20, 20);
        auto* layout = new QGridLayout(m_closeButtonPanel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* button = new FloatingCloseButtonView;
        button->setObjectName(QStringLiteral("toolbar.closeButton"));
        const std::weak_ptr<bool> alive = m_alive;
        button->onClick = [this, alive] {
            if (alive.lock() && m_delegate) m_delegate->presenterDidRequestDismiss();
        };
        layout->addWidget(button, 0, 0);
        KitWindows::applySurfaceShape(m_closeButtonPanel, 10);
    }
    KitWindows::setFrameOriginFromCocoa(m_closeButtonPanel, origin.x(), origin.y());
    m_closeButtonPanel->show();
    // Raised after the toolbar: it stays above it.
    m_closeButtonPanel->raise();
}

void NativeToolbarPresenter::removeCloseButton()
{
    if (m_closeButtonPanel) m_closeButtonPanel->hide();
}

void NativeToolbarPresenter::dismiss()
{
    if (m_observer) {
        m_observer->additionalInteractiveFrames.clear();
        m_observer->stopMonitoring();
    }
    if (m_toolbarPanel && m_toolbarPanel->isVisible()) {
        m_toolbarViewController->viewWillDisappear();
        m_toolbarPanel->hide();
    }
    removeCloseButton();
}

bool NativeToolbarPresenter::deliverFileDrop(const FileDragResourcePayload& payload,
                                             const std::optional<QPointF>& dropPoint, const QPointF& screenPoint)
{
    if (!isPanelVisible() || !acceptsFileDragDrops || !panelFrame().contains(screenPoint)) return false;
    const QPointF local =
        m_toolbarViewController->view()->mapFromGlobal(ToolbarScreens::globalPointFromCocoa(screenPoint));
    return m_toolbarViewController->deliverFileDrop(payload, dropPoint, local);
}
