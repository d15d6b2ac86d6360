// Posters of the answer: the preview window and sharing.
#include "ai/bubble/AIResponseBubbleController.h"
#include "ai/bubble/AIResponseBubbleIconButton.h"
#include "ai/bubble/AIResponseBubblePanel.h"
#include "ai/bubble/AIResponseBubblePoster.h"
#include "ai/bubble/AIResponseBubblePosterPreviewController.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "ui/KitWindows.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

AIResponseBubblePoster::Screen AIResponseBubbleController::posterScreen() const
{
    const QScreen* screen = m_panel && m_panel->isVisible() ? m_panel->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    AIResponseBubblePoster::Screen result;
    if (!screen) return result;
    double h = QGuiApplication::primaryScreen()->geometry().height();
    auto cocoa = [h](const QRect& r) { return QRectF(r.x(), h - r.y() - r.height(), r.width(), r.height()); };
    result.frame = cocoa(screen->geometry());
    result.visibleFrame = cocoa(screen->availableGeometry());
    result.scale = screen->devicePixelRatio();
    return result;
}

AIResponseBubblePosterContent AIResponseBubbleController::posterContent() const
{
    return {configuration.title, QString(),       configuration.userPrompt,
            responseTextCache,   posterTimestamp, activeEffectiveWidth};
}

std::optional<QByteArray> AIResponseBubbleController::renderPosterPNGData()
{
    AIResponseBubblePoster::Screen screen = posterScreen();
    auto view = AIResponseBubblePoster::makeFittedPosterView(posterContent(), screen);
    return AIResponseBubblePoster::posterPNGData(view.get(), AIResponseBubblePoster::cornerRadius, screen.scale);
}

void AIResponseBubbleController::sharePosterImage(QWidget* anchor)
{
    AIResponseBubblePoster::registerEnglish();
    captureViewState(true, true);
    std::optional<QByteArray> bytes = renderPosterPNGData();
    if (!bytes) {
        postNotice(localized("AIBubble_Error_PosterPreview"));
        return;
    }
    if (bytes->isEmpty() || QImage::fromData(*bytes).isNull()) {
        postNotice(localized("AIBubble_Error_PosterPrepare"));
        return;
    }
    QString error;
    std::optional<QString> path = AIResponseBubblePoster::writeSharedPosterFile(*bytes, &error);
    if (!path) {
        postNotice(localizedFormat("AIBubble_Error_PosterGeneric", {error}));
        return;
    }
    if (!QFileInfo(*path).isReadable()) {
        postNotice(localized("AIBubble_Error_PosterNotReadable"));
        return;
    }
    AIResponseBubblePoster::showShareMenu(anchor, *path, *bytes);
    eventDispatcher().sendActionEvent(QStringLiteral("sharePoster"), *path);
}

void AIResponseBubbleController::presentPosterPreview()
{
    AIResponseBubblePoster::registerEnglish();
    auto preview = AIResponseBubblePosterPreviewController::create(posterContent(), m_panel.get(), posterScreen());
    if (!preview) {
        postNotice(localized("AIBubble_Error_PosterPreview"));
        return;
    }
    if (m_posterPreview) {
        auto old = std::move(m_posterPreview);
        old->close();
    }
    QPointer<AIResponseBubbleController> self(this);
    preview->onShare = [self](const QString& path) {
        if (self) self->eventDispatcher().sendActionEvent(QStringLiteral("sharePoster"), path);
    };
    AIResponseBubblePosterPreviewController* raw = preview.get();
    preview->onClose = [self, raw] {
        if (!self || self->m_posterPreview.get() != raw) return;
        // Let the preview finish its own close before it goes.
        std::shared_ptr<AIResponseBubblePosterPreviewController> dying(self->m_posterPreview.release());
        MainQueue::async([dying] {});
    };
    m_posterPreview = std::move(preview);
    m_posterPreview->present();
}

AIResponseBubblePosterPreviewController* AIResponseBubbleController::posterPreviewController() const
{
    return m_posterPreview.get();
}

bool AIResponseBubbleController::isOwnedAuxiliaryWindow(QWidget* eventWindow, QPointF location) const
{
    if (!m_posterPreview || !m_posterPreview->window()) return false;
    QWidget* preview = m_posterPreview->window();
    if (eventWindow) return eventWindow == preview;
    QRectF frame = KitWindows::frameInCocoa(preview);
    return location.x() >= frame.left() && location.x() <= frame.right() && location.y() >= frame.top() &&
           location.y() <= frame.bottom();
}

bool AIResponseBubbleController::closeVisiblePosterPreview()
{
    if (!m_posterPreview || !m_posterPreview->window() || !m_posterPreview->window()->isVisible()) return false;
    m_posterPreview->close();
    return true;
}

void AIResponseBubbleController::closePosterPreview()
{
    if (!m_posterPreview) return;
    auto old = std::move(m_posterPreview);
    old->onClose = {};
    old->close();
}
