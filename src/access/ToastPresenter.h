#pragma once

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

enum class ToastKind { success, info, warning, error };

// Where a floating notice is placed: near a rectangle in Cocoa screen coordinates (a point is a
// rectangle of zero size), in the top trailing corner of a host window, centred on the screen
// under the pointer, or in that screen's top right corner.
class NotificationPosition {
public:
    enum class Kind { relativeTo, windowTopTrailing, center, topRight };

    static NotificationPosition relativeTo(const QRectF& rect) { return NotificationPosition(Kind::relativeTo, rect); }
    static NotificationPosition windowTopTrailing(QWidget* window)
    {
        NotificationPosition p(Kind::windowTopTrailing);
        p.m_window = window;
        return p;
    }
    static const NotificationPosition center;
    static const NotificationPosition topRight;

    Kind kind() const { return m_kind; }
    QRectF rect() const { return m_rect; }
    QWidget* window() const { return m_window; }  // null once the window is gone

    bool operator==(const NotificationPosition& other) const
    {
        return m_kind == other.m_kind && m_rect == other.m_rect && m_window == other.m_window;
    }

private:
    explicit NotificationPosition(Kind kind, QRectF rect = {}) : m_kind(kind), m_rect(rect) {}
    Kind m_kind;
    QRectF m_rect;
    QPointer<QWidget> m_window;
};

inline const NotificationPosition NotificationPosition::center{NotificationPosition::Kind::center};
inline const NotificationPosition NotificationPosition::topRight{NotificationPosition::Kind::topRight};

// Short notices to the user. The toast windows install their presenter; until then the notice
// goes to the desktop's notification service.
class ToastPresenter {
public:
    virtual ~ToastPresenter() = default;
    static ToastPresenter& shared();
    static void install(ToastPresenter* presenter);  // nullptr: the default

    virtual void showToast(ToastKind kind, const std::optional<QString>& title, const QString& message, double duration,
                           NotificationPosition position);
};

// The basic-mode notice: information, no title, 2 s, top right; shown from the main queue.
void showBasicModeNotice(const QString& message);
