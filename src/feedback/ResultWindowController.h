#pragma once

#include <QObject>

class QWidget;

// The controllers of the floating media result windows (image, video, audio).
class ResultWindowController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QWidget* window() const = 0;
};

// A result window the user can pin: a pinned window survives newer results, alerts and the
// loading badge.
class PinnableWindowController {
public:
    virtual ~PinnableWindowController() = default;
    virtual bool isPinned() const = 0;
};
