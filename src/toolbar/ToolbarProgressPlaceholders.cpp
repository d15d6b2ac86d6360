#include "toolbar/ToolbarProgressPlaceholders.h"

#include "feedback/model/CompressionTaskEvent.h"

namespace ToolbarProgressPlaceholders {
namespace {
Handler& installedHandler()
{
    static Handler handler;
    return handler;
}
}  // namespace

void setHandler(Handler handler)
{
    installedHandler() = std::move(handler);
}

bool begin(const QString& actionIdentifier, const QUuid& interactionID)
{
    // The kind of the task decides the window, so a clone of video compression opens the video
    // card like the action it copies.
    const std::optional<CompressionTaskKind> kind = compressionTaskKindForAction(actionIdentifier);
    if (!kind) return false;
    if (installedHandler()) installedHandler()(*kind, actionIdentifier, interactionID);
    return true;
}
}  // namespace ToolbarProgressPlaceholders
