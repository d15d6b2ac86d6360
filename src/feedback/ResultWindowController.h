#pragma once

#include <QObject>

#include <functional>

class QDateTime;
class QPointF;
class QWidget;

// The controllers of the floating media result windows (image, video, audio).
class ResultWindowController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QWidget* window() const = 0;

protected:
    // Places the window at the origin (its bottom-left corner) and gives it focus; a window that
    // first appears fades in.
    static void showWindowAt(QWidget* window, const QPointF& origin, bool fadeIn);
    // A window closes by itself unless pinned, gone, or within a time it was told to stay.
    static bool mayAutoClose(bool pinned, const QWidget* window, const QDateTime& suppressedUntil);
    // Soon after, on the main queue: closes the window when it has lost focus and may close.
    void closeIfInactive(std::function<bool()> shouldAutoClose);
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
