#pragma once

#include "feedback/model/CompressionTaskEnums.h"

#include <QString>
#include <QUuid>
#include <functional>

// The progress windows live above the toolbar: the application installs how a placeholder card
// is opened for a task that starts from a toolbar click, before the action has run.
namespace ToolbarProgressPlaceholders {
using Handler =
    std::function<void(CompressionTaskKind kind, const QString& actionIdentifier, const QUuid& interactionID)>;
void setHandler(Handler handler);
// Opens the placeholder of the action's task kind (clones follow their source); nothing for an
// action without one. True when a card was asked for.
bool begin(const QString& actionIdentifier, const QUuid& interactionID);
}  // namespace ToolbarProgressPlaceholders
