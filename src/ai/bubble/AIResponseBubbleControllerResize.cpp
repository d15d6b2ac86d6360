// The user's drags of the bubble's edges.
#include "ai/bubble/AIResponseBubbleController.h"
#include "ai/bubble/AIResponseBubblePanel.h"
#include "ai/bubble/AIResponseBubblePosterWidth.h"
#include "ai/bubble/AIResponseBubbleResizeCoordinator.h"
#include "ai/bubble/AIResponseBubbleSizing.h"
#include "ui/KitWindows.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

AIResponseBubbleResizeCoordinator& AIResponseBubbleController::resizeCoordinator()
{
    if (m_resize) return *m_resize;
    m_resize = std::make_unique<AIResponseBubbleResizeCoordinator>();
    QPointer<AIResponseBubbleController> self(this);
    AIResponseBubbleResizeCoordinator& r = *m_resize;
    r.contextProvider = [self] {
        AIResponseBubbleResizeCoordinator::Context c;
        if (!self) return c;
        c.hasWindow = self->m_panel != nullptr;
        c.windowFrame = self->windowFrame();
        const QScreen* screen = self->m_panel ? self->m_panel->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            c.visibleScreenWidth = screen->availableGeometry().width();
            c.visibleScreenHeight = screen->availableGeometry().height();
        }
        c.isPosterMode = self->configuration.posterMode;
        c.configuredWidth = self->configuration.width;
        c.activeEffectiveWidth = self->activeEffectiveWidth;
        c.baseWindowHeight = self->baseWindowHeightCache;
        return c;
    };
    r.minimumInteractiveWindowHeight = [self] { return self ? self->minimumInteractiveWindowHeight() : 116.0; };
    r.applyConfiguredWidth = [self](double width) {
        if (!self) return;
        self->configuration.width = width;
        self->activeEffectiveWidth = width;
        self->updateSystemPromptHeight();
        self->layoutContent();
    };
    r.applyConfiguredHeight = [self](std::optional<double> height) {
        if (!self) return;
        self->configuration.height = height;
        self->manualWindowHeight = height;
    };
    r.applyMainContentFillMode = [self] {
        if (!self) return;
        self->isUserResizingWindow = self->m_resize && self->m_resize->isUserResizingWindow;
        self->applyMainContentFillMode(self->naturalWindowHeight(self->baseResponseHeight, self->baseUserPromptHeight));
    };
    r.refreshResizeContent = [self](bool reflow) {
        if (!self) return;
        if (reflow) {
            self->updateSystemPromptHeight();
            self->updateUserPromptHeight();
            self->updateResponseHeight(true);
            self->updateFollowUpHeight();
        }
        self->applyFlexibleHeightBudget();
        self->layoutContent();
    };
    r.refreshFinalizeMeasurements = [self] {
        if (!self) return;
        self->updateSystemPromptHeight();
        self->updateUserPromptHeight();
        self->updateResponseHeight(true);
        self->applyFlexibleHeightBudget();
        self->updateFollowUpHeight();
    };
    r.resolvedWindowSize = [self] { return self ? self->resolvedWindowSize() : QSizeF(380, 116); };
    r.emitConfigChangedEvent = [self] {
        if (self) self->emitConfigChangedEvent();
    };
    r.resolvePosterWidthForResize = [self](double height, double width, AIResponseBubbleResizeEdges edges) {
        return self ? self->resolvePosterWidthForResize(edges, height, width) : width;
    };
    r.setWindowFrame = [self](const QRectF& frame) {
        if (!self || !self->m_panel) return;
        const QScreen* primary = QGuiApplication::primaryScreen();
        double h = primary ? primary->geometry().height() : 0;
        self->m_panel->setGeometry(int(std::lround(frame.x())), int(std::lround(h - frame.y() - frame.height())),
                                   int(std::lround(frame.width())), int(std::lround(frame.height())));
        self->layoutContent();
    };
    r.setWindowMaximumSize = [self](QSizeF size) {
        if (self && self->m_panel)
            self->m_panel->setMaximumSize(int(std::min(size.width(), 32767.0)), int(std::min(size.height(), 32767.0)));
    };
    return r;
}

double AIResponseBubbleController::resolvePosterWidthForResize(AIResponseBubbleResizeEdges edges, double height,
                                                               double width)
{
    const QScreen* screen = m_panel ? m_panel->screen() : QGuiApplication::primaryScreen();
    auto extent = AIResponseBubblePosterWidth::screenExtent(
        screen ? std::optional<double>(screen->availableGeometry().width()) : std::nullopt,
        screen ? std::optional<double>(screen->geometry().height()) : std::nullopt);
    return AIResponseBubblePosterWidth::resolvePosterWidthForResize(
        configuration.posterMode, edges, height, width, configuration.width, activeEffectiveWidth, extent,
        [this](double w) { return measuredPosterHeight(w); });
}

void AIResponseBubbleController::beginLiveResize()
{
    auto& r = resizeCoordinator();
    r.manualWindowHeight = manualWindowHeight;
    r.windowWillStartLiveResize();
    isUserResizingWindow = true;
}

void AIResponseBubbleController::liveResizeFrameChanged()
{
    auto& r = resizeCoordinator();
    r.manualWindowHeight = manualWindowHeight;
    r.windowDidResize();
    layoutContent();
}

void AIResponseBubbleController::endLiveResize()
{
    auto& r = resizeCoordinator();
    r.manualWindowHeight = manualWindowHeight;
    r.windowDidEndLiveResize();
    isUserResizingWindow = false;
    layoutContent();
}
