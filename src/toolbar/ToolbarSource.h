#pragma once

#include "input/model/SelectionGestureType.h"
#include "input/model/TextContent.h"

#include <QPointF>
#include <QString>
#include <optional>

// What a toolbar is shown for.
struct ToolbarSource {
    enum class Kind { direct, menuBar, fileDrag, quickPasteActions };
    Kind kind = Kind::direct;
    TextContent content;                       // direct
    SelectionGestureType gesture;              // menuBar
    QPointF triggerPoint;                      // fileDrag, quickPasteActions
    std::optional<QPointF> actionPoint;        // fileDrag
    std::optional<QString> sourceAppBundleID;  // quickPasteActions

    static ToolbarSource direct(TextContent content);
    static ToolbarSource menuBar(SelectionGestureType gesture);
    static ToolbarSource fileDrag(QPointF triggerPoint, std::optional<QPointF> actionPoint);
    static ToolbarSource quickPasteActions(QPointF triggerPoint, std::optional<QString> sourceAppBundleID);
    // The case name, as the diagnostic log writes it.
    QString name() const;
};
