#pragma once

#include "foundation/Scheduler.h"

#include <QUrl>
#include <QWidget>

class QPushButton;

// The permission guide: what the permission unlocks, the steps, "Open System Settings" and
// "Later (Use Basic Mode)". It polls every second and closes its window once the permission is
// there (enabling the close button the shell disabled, and posting its notification).
class PermissionViewController : public QWidget {
public:
    static inline const QString permissionGrantedNotification = QStringLiteral("accessibilityPermissionGranted");
    static inline const QString settingsURL =
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");

    explicit PermissionViewController(QWidget* parent = nullptr);
    ~PermissionViewController() override;

    void startPermissionPolling();
    void stopPermissionPolling();
    bool isPolling() const { return m_timer != 0; }

    void openAccessibilitySettings();
    void skipForNow();

    QPushButton* laterButton() const { return m_later; }
    QPushButton* openButton() const { return m_open; }

private:
    void buildView();
    QWidget* buildButtons();

    Scheduler::Handle m_timer = 0;
    QPushButton* m_later = nullptr;
    QPushButton* m_open = nullptr;
};
