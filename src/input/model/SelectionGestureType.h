#pragma once

#include <QPointF>
#include <QString>

// The gesture that produced a selection: a click with its count, or a drag. Points are screen
// coordinates with the origin at the bottom left of the main screen.
struct SelectionGestureType {
    enum class Kind { click, drag };

    Kind kind = Kind::click;
    int count = 1;       // click
    QPointF location;    // click
    QPointF startPoint;  // drag
    QPointF endPoint;    // drag

    static SelectionGestureType click(int count, QPointF location);
    static SelectionGestureType drag(QPointF startPoint, QPointF endPoint);

    bool isClick() const { return kind == Kind::click; }
    bool isDrag() const { return kind == Kind::drag; }
    // A click's location or a drag's end point.
    QPointF anchorPoint() const;

    bool operator==(const SelectionGestureType& other) const;

    // The case name with its labelled values: click(count: 2, location: (512.0, 300.5)).
    QString description() const;
    // The event monitor's compact form: click(count=2,location=(512,301)),
    // drag(direction=left,start=(300,10),end=(100,10)).
    QString logDescription() const;
};
