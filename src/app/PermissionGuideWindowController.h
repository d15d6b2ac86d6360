#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The panel around the permission guide, wherever the system needs the Accessibility permission.
// At most one is open; asking again brings it forward.
class PermissionGuideWindowController : public QObject {
    Q_OBJECT

public:
    static PermissionGuideWindowController* shared();
    static void show();
    ~PermissionGuideWindowController() override;

    QWidget* window() const { return m_window; }

private:
    PermissionGuideWindowController();

    QPointer<QWidget> m_window;
};
