#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QLineEdit>
#include <QWindow>

#include <thread>

#include "plugins/runtime/PluginFilePanels.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"
#include "ui/KitWindows.h"

namespace {

QApplication& panelTestApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    static int argc = 1;
    static char name[] = "plugins_runtime_panel_tests";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}

QFileDialog* openFileDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

// A floating window of ours and a record of the outside-click suppression, and what the panel
// saw while it was up.
class PluginFilePanelsTest : public ::testing::Test {
protected:
    PluginFilePanelsTest() : floatingWindow((panelTestApp(), std::make_unique<QWidget>())) {}
    void SetUp() override
    {
        root = QDir(dir.path()).canonicalPath();
        QDir().mkpath(root + "/folder/inner");
        QFile file(root + "/folder/chosen.txt");
        file.open(QIODevice::WriteOnly);
        floating.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        floating.resize(120, 40);
        floating.show();
        PluginRuntimeEnvironment::shared().outsideClickSuppressionHandler =
            [this](const QString& plugin, bool suppress) { suppression << plugin + (suppress ? " on" : " off"); };
    }
    void TearDown() override { PluginRuntimeEnvironment::shared().outsideClickSuppressionHandler = nullptr; }

    // Answers the next panel: chooses the paths (none: cancels).
    void answerNextPanel(QStringList paths, const QString& grabTo = {})
    {
        QTimer::singleShot(50, [this, paths, grabTo] {
            QFileDialog* dialog = openFileDialog();
            if (!dialog) return answerNextPanel(paths, grabTo);
            seenKeptAbove = KitWindows::isKeptAbove(&floating);
            seenFloatingHandle =
                floating.windowHandle() && floating.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
            seenVisible = floating.isVisible();
            seenSuppression = suppression;
            seenTitle = dialog->windowTitle();
            seenAccept = dialog->labelText(QFileDialog::Accept);
            seenDirectory = dialog->directory().absolutePath();
            seenFilters = dialog->mimeTypeFilters();
            if (!grabTo.isEmpty()) dialog->grab().save(grabTo);
            if (paths.isEmpty()) return dialog->reject();
            // Typed as the user does, in its folder (a folder is selected there, not opened):
            // selectFile() leaves the name field alone once it has the focus.
            const QFileInfo chosen(paths.first());
            dialog->setDirectory(chosen.path());
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(chosen.fileName());
            QMetaObject::invokeMethod(dialog, "accept");
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the panel did not take " << qPrintable(paths.first());
                dialog->reject();
            }
        });
    }

    QTemporaryDir dir;
    QString root;
    std::unique_ptr<QWidget> floatingWindow;
    QWidget& floating = *floatingWindow;
    QStringList suppression;
    bool seenKeptAbove = true, seenFloatingHandle = true, seenVisible = false;
    QStringList seenSuppression, seenFilters;
    QString seenTitle, seenAccept, seenDirectory;
};

TEST_F(PluginFilePanelsTest, OpenPanelLowersOurFloatingWindowsAndAnswersTheRealPath)
{
    PluginOpenPanelRequest request;
    request.pluginIdentifier = "com.example.panel";
    request.canChooseDirectories = true;
    request.prompt = "Choose File";
    request.message = "Choose a file this plugin can access.";
    request.directoryPath = root + "/folder";
    request.allowedContentTypes = {"public.plain-text", "public.image"};
    const QString grab = qEnvironmentVariable("QUIVYX_GRAB_DIR");
    answerNextPanel({root + "/folder/chosen.txt"}, grab.isEmpty() ? QString() : grab + "/plugin-open-panel.png");
    EXPECT_EQ(PluginFilePanels::runOpenPanel(request), QStringList{root + "/folder/chosen.txt"});
    EXPECT_FALSE(seenKeptAbove);
    EXPECT_FALSE(seenFloatingHandle);
    EXPECT_TRUE(seenVisible);  // lowered, not hidden
    EXPECT_EQ(seenSuppression, QStringList{"com.example.panel on"});
    EXPECT_EQ(seenTitle, request.message);
    EXPECT_EQ(seenAccept, request.prompt);
    EXPECT_EQ(seenDirectory, root + "/folder");
    EXPECT_TRUE(seenFilters.contains("text/plain"));
    EXPECT_TRUE(seenFilters.contains("image/png"));
    // Afterwards: above again, suppression ended once.
    EXPECT_TRUE(KitWindows::isKeptAbove(&floating));
    EXPECT_TRUE(floating.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(suppression, (QStringList{"com.example.panel on", "com.example.panel off"}));

    // A folder where folders may be chosen is taken, not opened.
    answerNextPanel({root + "/folder/inner"});
    EXPECT_EQ(PluginFilePanels::runOpenPanel(request), QStringList{root + "/folder/inner"});
}

TEST_F(PluginFilePanelsTest, CancelRestoresAndAPluginThreadWaitsForTheMainThread)
{
    PluginOpenPanelRequest request;
    request.pluginIdentifier = "com.example.panel";
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    answerNextPanel({});
    std::optional<QStringList> answer = QStringList{"unset"};
    bool finished = false;
    std::thread plugin([&] {
        answer = PluginRuntimeEnvironment::shared().runOpenPanel(request);
        QMetaObject::invokeMethod(qApp, [&] { finished = true; });
    });
    while (!finished) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    plugin.join();
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_FALSE(seenKeptAbove);
    EXPECT_TRUE(KitWindows::isKeptAbove(&floating));
    EXPECT_EQ(suppression, (QStringList{"com.example.panel on", "com.example.panel off"}));
}

TEST_F(PluginFilePanelsTest, SavePanelReturnsAtOnceAndRestoresWhenDone)
{
    std::optional<QString> saved;
    bool done = false;
    answerNextPanel({root + "/folder/out.bin"});
    PluginFilePanels::beginSavePanel({"com.example.panel", "out.bin", "Choose a location to save the file."},
                                     [&](std::optional<QString> path) {
                                         saved = path;
                                         done = true;
                                     });
    EXPECT_FALSE(done);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(saved, root + "/folder/out.bin");
    EXPECT_FALSE(seenKeptAbove);
    EXPECT_EQ(seenTitle, "Choose a location to save the file.");
    EXPECT_TRUE(KitWindows::isKeptAbove(&floating));
    EXPECT_EQ(suppression, (QStringList{"com.example.panel on", "com.example.panel off"}));
}

}  // namespace
