#pragma once

#include "access/FileDragResourcePayload.h"
#include "actions/QuivyxAction.h"

#include "settings/ToolbarAppearanceTypes.h"
#include "toolbar/ToolbarItemDisplayOptions.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <optional>

// What the presenter reports back to the coordinator; all on the main thread.
class ToolbarPresenterDelegate {
public:
    virtual ~ToolbarPresenterDelegate() = default;
    virtual void presenterDidSelectAction(const QString& actionIdentifier,
                                          const std::optional<QUuid>& interactionID) = 0;
    virtual void presenterDidDropFiles(const QString& actionIdentifier, const FileDragResourcePayload& payload,
                                       const std::optional<QPointF>& dropPoint,
                                       const std::optional<QUuid>& interactionID) = 0;
    virtual void presenterDidRequestDismiss() = 0;
};

// Puts a list of actions on screen next to a selection frame (screen coordinates, y up).
class ToolbarPresenter {
public:
    virtual ~ToolbarPresenter() = default;
    virtual ToolbarPresenterDelegate* delegate() const = 0;
    virtual void setDelegate(ToolbarPresenterDelegate* delegate) = 0;
    // Replaced before every presentation, so an override never outlives its toolbar.
    virtual void setPresentationOptions(bool acceptsFileDragDrops,
                                        std::optional<ToolbarOrientation> orientationOverride,
                                        std::optional<ToolbarItemDisplayOptions> displayOptionsOverride) = 0;
    virtual void present(const QList<QuivyxActionPtr>& actions, const QRectF& selectionFrame) = 0;
    virtual void dismiss() = 0;
};
