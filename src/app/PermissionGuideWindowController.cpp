#include "app/PermissionGuideWindowController.h"

#include "access/PermissionViewController.h"
#include "ui/KitWindows.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {
PermissionGuideWindowController* permissionGuideShared = nullptr;

// Tells its controller when it closes, however it closes.
class PermissionGuidePanel : public QWidget {
public:
    std::function<void()> onClose;

protected:
    // The guide's glass lies on the panel's surface, drawn for the panel's appearance.
    void paintEvent(QPaintEvent*) override { KitWindows::paintOpaqueSurface(this); }
    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);
        if (event->isAccepted() && onClose) std::exchange(onClose, nullptr)();
    }
};

void permissionGuideBringForward(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
}  // namespace

PermissionGuideWindowController* PermissionGuideWindowController::shared()
{
    return permissionGuideShared;
}

PermissionGuideWindowController::PermissionGuideWindowController() = default;

PermissionGuideWindowController::~PermissionGuideWindowController()
{
    if (permissionGuideShared == this) permissionGuideShared = nullptr;
    delete m_window;
}

void PermissionGuideWindowController::show()
{
    if (permissionGuideShared) {
        if (permissionGuideShared->m_window) permissionGuideBringForward(permissionGuideShared->m_window);
        return;
    }
    auto* panel = new PermissionGuidePanel();
    panel->setWindowTitle(QObject::tr("Authorization Guide"));
    // Floating, titled, with the close button off: the guide closes its panel itself.
    panel->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new PermissionViewController(panel);
    layout->addWidget(content);
    // The guide's own size: its fixed width and the height its texts need.
    panel->resize(content->minimumSize());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        panel->move(screen->availableGeometry().center() - panel->rect().center());

    auto* controller = new PermissionGuideWindowController();
    controller->m_window = panel;
    panel->onClose = [controller] {
        if (permissionGuideShared == controller) permissionGuideShared = nullptr;
        controller->m_window->deleteLater();
        controller->deleteLater();
    };
    permissionGuideShared = controller;
    permissionGuideBringForward(panel);
}
