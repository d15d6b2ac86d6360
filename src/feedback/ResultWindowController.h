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

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where the result windows ask for a file to save to: the suggested name and the allowed
// extensions in, the chosen path out (none when cancelled). Tests replace it.
namespace ResultSavePanel {
using Run =
    std::function<std::optional<QString>(QWidget* window, const QString& suggestedName, const QStringList& extensions)>;
Run& current();
}  // namespace ResultSavePanel
