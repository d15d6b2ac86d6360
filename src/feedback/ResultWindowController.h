#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

class FloatingGlassPanel;
class QPointF;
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

// What the floating result windows share: their panel, the pin state, showing at an origin and
// closing by themselves on losing focus, unless pinned or told to stay for a while.
class FloatingResultWindowController : public ResultWindowController, public PinnableWindowController {
    Q_OBJECT
public:
    QWidget* window() const override;
    bool isPinned() const override { return m_isPinned; }
    bool hasPresentedWindow() const { return m_hasPresentedWindow; }

    // Places the window at the origin (its bottom-left corner) and focuses it; present fades in.
    void present(const QPointF& origin);
    void moveAndFocus(const QPointF& origin);
    bool shouldAutoClose() const;
    // Soon after, on the main queue: closes the window when it has lost focus and may close.
    void closeIfNeeded();
    // Shows the pin state on the window's pin button.
    virtual void applyPinState() = 0;

protected:
    using ResultWindowController::ResultWindowController;

    QPointer<FloatingGlassPanel> m_panel;
    bool m_isPinned = false;
    bool m_hasPresentedWindow = false;
    QDateTime m_autoCloseSuppressedUntil;

private:
    void showAt(const QPointF& origin, bool fadeIn);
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
