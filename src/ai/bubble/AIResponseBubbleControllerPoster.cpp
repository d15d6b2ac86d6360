// Posters of the answer: preview and sharing.
#include "ai/bubble/AIResponseBubbleController.h"
#include "foundation/Localization.h"

void AIResponseBubbleController::presentPosterPreview()
{
    postNotice(localized("AIBubble_Error_PosterPreview"));
}

void AIResponseBubbleController::sharePosterImage(QWidget*)
{
    postNotice(localized("AIBubble_Error_PosterPreview"));
}

std::optional<QByteArray> AIResponseBubbleController::renderPosterPNGData()
{
    return std::nullopt;
}

bool AIResponseBubbleController::isOwnedAuxiliaryWindow(QWidget* eventWindow, QPointF) const
{
    return m_posterPreviewWindow && eventWindow == m_posterPreviewWindow;
}

bool AIResponseBubbleController::closeVisiblePosterPreview()
{
    if (!m_posterPreviewWindow || !m_posterPreviewWindow->isVisible()) return false;
    m_posterPreviewWindow->close();
    return true;
}
