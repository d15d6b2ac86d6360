#include "app/AboutViewController.h"
#include "platform/Platform.h"
#include "platform/fake/FakeWorkspace.h"
#include "ui/Appearance.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(AboutPage, VersionLineFallsBackForMissingOrNonTextValues)
{
    const struct {
        QVariant shortVersion, build;
        const char* expected;
    } cases[] = {
        {QStringLiteral("2.4.1"), QStringLiteral("318"), "Version 2.4.1 (Build 318)"},
        {QVariant(), QVariant(), "Version 1.0.0 (Build 1)"},
        {QVariant(2), QVariant(318), "Version 1.0.0 (Build 1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AboutViewController::versionLine(c.shortVersion, c.build), QString::fromUtf8(c.expected));
}

TEST(AboutPage, FollowsTheAppearanceLiveAndOpensItsLinks)
{
    FakeWorkspace workspace;
    const Platform previous = Platform::current();
    Platform services = previous;
    services.workspace = &workspace;
    Platform::install(services);

    AboutViewController page;
    page.resize(560, 560);
    AppearanceManager::setAppearance(&page, Appearance::aqua());
    EXPECT_EQ(page.appNameLabel()->text(), QStringLiteral("Quivyx"));
    EXPECT_EQ(page.appNameLabel()->palette().color(QPalette::WindowText), SystemColors::rgb(23, 32, 51, 0.94));
    EXPECT_EQ(page.copyrightLabel()->palette().color(QPalette::WindowText), SystemColors::rgb(107, 120, 141, 0.78));
    const QImage light = page.grab().toImage();

    // The same page, recoloured: no rebuild.
    QLabel* name = page.appNameLabel();
    AppearanceManager::setAppearance(&page, Appearance::darkAqua());
    EXPECT_EQ(page.appNameLabel(), name);
    EXPECT_EQ(name->palette().color(QPalette::WindowText), SystemColors::white(0.92));
    EXPECT_EQ(page.versionLabel()->palette().color(QPalette::WindowText), SystemColors::white(0.68));
    const QImage dark = page.grab().toImage();
    EXPECT_EQ(light.pixelColor(5, 5), QColor(234, 240, 246));
    EXPECT_EQ(dark.pixelColor(5, 5), QColor(20, 21, 23));

    const QList<QPushButton*> buttons = page.linkButtons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[1]->toolTip(), AboutViewController::forumURL.toString());
    for (QPushButton* button : buttons) button->click();
    QList<QUrl> opened;
    for (const auto& request : workspace.openRequests()) opened << request.urls;
    EXPECT_EQ(opened, (QList<QUrl>{AboutViewController::websiteURL, AboutViewController::forumURL,
                                   AboutViewController::feedbackURL}));
    Platform::install(previous);
}

// The tray's About opens one page window and brings it forward when asked again. It is an
// ordinary window: the window manager's frame and title, nothing drawn in their place; Escape
// closes it, also from a focused link.
TEST(AboutPage, OpensAsOneFramedWindowThatEscapeCloses)
{
    AboutViewController::showWindow();
    AboutViewController::showWindow();
    QList<AboutViewController*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* about = qobject_cast<AboutViewController*>(widget); about && about->isVisible()) windows << about;
    ASSERT_EQ(windows.size(), 1);
    AboutViewController* about = windows[0];
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Quivyx"));
    EXPECT_EQ(about->windowType(), Qt::Window);
    EXPECT_FALSE(about->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(about->testAttribute(Qt::WA_TranslucentBackground));
    if (const QByteArray folder = qgetenv("QUIVYX_SCREENSHOT_DIR"); !folder.isEmpty())
        about->grab().save(QString::fromLocal8Bit(folder) + "/about.png");

    QKeyEvent other(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    QApplication::sendEvent(about, &other);
    EXPECT_TRUE(about->isVisible());
    ASSERT_FALSE(about->linkButtons().isEmpty());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(about->linkButtons().first(), &escape);
    EXPECT_FALSE(about->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AboutViewController::window(), nullptr);
}
