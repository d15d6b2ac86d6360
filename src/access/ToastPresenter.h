#pragma once

#include <QString>

#include <optional>

enum class ToastKind { success, info, warning, error };
enum class NotificationPosition { topRight };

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
