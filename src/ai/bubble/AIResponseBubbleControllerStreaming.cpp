// The display layout of an answer that is still arriving.
#include "ai/bubble/AIResponseBubbleController.h"
#include "ai/bubble/AIResponseBubbleDisplayTextView.h"
#include "ai/bubble/AIResponseBubbleTextScrollView.h"

void AIResponseBubbleController::requestDirectResponseRefresh(bool shouldScrollToBottom, bool immediate)
{
    if (configuration.posterMode || isTranscriptShowing()) return;
    bool skipResize = isDirectResponseAtHeightCap();
    refreshDirectResponseDisplay(true);
    updateResponseDocumentView();
    updateResponseHeight(false);
    applyFlexibleHeightBudget();
    if (!skipResize) {
        normalizeInitialManualHeightBudget();
        updateWindowSize(false);
    }
    if (shouldScrollToBottom) {
        if (isResponsePinnedToBottom || isResponseScrolledNearBottom(24))
            scrollResponseToBottom(true);
        else
            notePendingNewestResponseContent();
    }
    (void)immediate;
}

void AIResponseBubbleController::cancelPendingDirectResponseRefresh() {}
