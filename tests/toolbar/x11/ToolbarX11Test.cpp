// End to end on the Xvfb desktop: the toolbar and its close button appear over a focused xterm
// without taking the focus; the xterm keeps receiving typed keys, and a click on a toolbar item
// reaches the toolbar while the focus stays where it was.
#include "foundation/TestSupport.h"
#include "platform/desktop/DesktopTestSupport.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/x11/X11Platform.h"
#include "toolbar/MenuItemView.h"
#include "toolbar/NativeToolbarPresenter.h"
#include "toolbar/ToolbarViewController.h"
#include "../ToolbarTestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QByteArray run(const QString& program, const QStringList& args)
{
    return runToolProcessingEvents(program, args).toUtf8();
}

class Recorder : public ToolbarPresenterDelegate {
public:
    QStringList clicked;
    int dismissals = 0;
    void presenterDidSelectAction(const QString& id, const std::optional<QUuid>&) override { clicked << id; }
    void presenterDidDropFiles(const QString&, const FileDragResourcePayload&, const std::optional<QPointF>&,
                               const std::optional<QUuid>&) override
    {}
    void presenterDidRequestDismiss() override { ++dismissals; }
};

TEST(ToolbarX11Test, TheFocusedTerminalKeepsFocusAndKeys)
{
    testApplication<QApplication>("toolbar_x11_test");
    X11Platform platform;
    platform.install();
    QTemporaryDir dir;
    const QString typed = dir.filePath("typed.txt");
    QProcess xterm;
    xterm.start("xterm",
                {"-T", "QuivyxToolbarTerm", "-geometry", "60x12+150+150", "-e", "sh", "-c", "cat > '" + typed + "'"});
    ASSERT_TRUE(xterm.waitForStarted(5000));
    std::optional<WindowInfo> term;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const WindowInfo& w :
                 Platform::current().windowServer->onScreenWindows().value_or(QList<WindowInfo>()))
                if (w.title == "QuivyxToolbarTerm" && w.bounds.width() > 100) term = w;
            return term.has_value();
        },
        20));
    const QString termId = QString::number(term->windowNumber);
    run("xdotool", {"windowactivate", "--sync", termId});
    ASSERT_TRUE(waitUntil([&] { return run("xdotool", {"getactivewindow"}) == termId.toUtf8(); }));

    // Without global input the close button shows too: both must leave the focus alone.
    NativeToolbarPresenter::setAccessibilityTrustedProvider([] { return false; });
    Recorder recorder;
    NativeToolbarPresenter presenter;
    presenter.setDelegate(&recorder);
    const QRectF screen = Platform::current().windowServer->screens().first().frame;
    const QRectF selection(term->bounds.x() + 20, screen.height() - term->bounds.y() - 60, 120, 16);
    // The pointer rests where the selection was made, as after a real gesture (a pointer far
    // away would take the toolbar down, as it should).
    run("xdotool", {"mousemove", QString::number(int(selection.center().x())),
                    QString::number(int(screen.height() - selection.center().y()))});
    presenter.present(toolbarTestActions(4), selection);
    ASSERT_TRUE(
        waitUntil([&] { return presenter.toolbarPanel()->isVisible() && presenter.closeButtonPanel()->isVisible(); }));
    waitUntil([] { return false; }, 0.3);  // let the window manager see the new windows
    EXPECT_EQ(run("xdotool", {"getactivewindow"}), termId.toUtf8());

    run("xdotool", {"type", "--delay", "20", "quivyx"});
    run("xdotool", {"key", "Return"});
    auto typedText = [&] {
        QFile f(typed);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_TRUE(waitUntil([&] { return typedText() == "quivyx\n"; })) << typedText().toStdString();
    EXPECT_EQ(run("xdotool", {"getactivewindow"}), termId.toUtf8());

    // A click on an item reaches the toolbar; the terminal stays focused.
    MenuItemView* item = presenter.toolbarViewController()->itemViews().at(1);
    const QPoint centre = item->mapToGlobal(item->rect().center());
    run("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    EXPECT_TRUE(waitUntil([&] { return recorder.clicked == QStringList{"test.action.1"}; }));
    EXPECT_EQ(run("xdotool", {"getactivewindow"}), termId.toUtf8());
    EXPECT_EQ(recorder.dismissals, 0);

    presenter.dismiss();
    NativeToolbarPresenter::setAccessibilityTrustedProvider({});
    xterm.kill();
    xterm.waitForFinished(3000);
}

}  // namespace
