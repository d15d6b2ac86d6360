#include "AccessFixture.h"

#include "access/PermissionViewController.h"
#include "foundation/NotificationCenter.h"

#include <QApplication>
#include <QPushButton>

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "access_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = qobject_cast<QApplication*>(QCoreApplication::instance())
                                        ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                        : new QApplication(argc, argv);
    return *instance;
}

class PermissionWindowTest : public AccessTest {
protected:
    PermissionWindowTest() { app(); }
};

TEST_F(PermissionWindowTest, ClosesOnGrantAndPostsOnce) {
    ax().setTrusted(false);
    PermissionViewController view;
    view.setWindowFlag(Qt::WindowCloseButtonHint, false);
    view.show();
    int granted = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(PermissionViewController::permissionGrantedNotification,
                                                                 [&](const Notification&) { ++granted; });
    clock.scheduler.advance(3);
    EXPECT_TRUE(view.isVisible());
    EXPECT_TRUE(view.isPolling());
    view.openButton()->click();  // stays open and polling
    EXPECT_TRUE(view.isVisible());

    const QImage shot = view.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (!qEnvironmentVariableIsEmpty("QUIVYX_ACCESS_SHOT")) shot.save(qEnvironmentVariable("QUIVYX_ACCESS_SHOT"));

    ax().setTrusted(true);
    clock.scheduler.advance(1);
    clock.scheduler.runDue();
    EXPECT_FALSE(view.isPolling());
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(granted, 1);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(PermissionWindowTest, LaterClosesAtOnce) {
    ax().setTrusted(false);
    PermissionViewController view;
    view.show();
    view.laterButton()->click();
    EXPECT_FALSE(view.isVisible());
}

}  // namespace
