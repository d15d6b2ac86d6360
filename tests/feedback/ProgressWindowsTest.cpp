#include "FeedbackTestSupport.h"

#include "feedback/CompressionProgressCardView.h"
#include "feedback/CompressionProgressWindowController.h"
#include "feedback/FileMoveJournal.h"
#include "platform/fake/FakeWorkspace.h"
#include "ui/Appearance.h"
#include "ui/KitWindows.h"

#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

using Status = CompressionBatchItemStatus;
using Phase = CompressionTaskPhase;

CompressionBatchItem progressItem(const QString& name, Status status)
{
    CompressionBatchItem item;
    item.sourceFileName = name;
    item.status = status;
    return item;
}

CompressionTaskEvent progressEvent(CompressionTaskKind kind, Phase phase, QList<CompressionBatchItem> items = {})
{
    CompressionTaskEvent e;
    e.kind = kind;
    e.phase = phase;
    e.batchItems = items;
    e.totalCount = items.size();
    return e;
}

QStringList rowColumn(const CompressionProgressCardView& card, int column)
{
    QStringList texts;
    for (const auto& row : card.batchRowTexts())
        texts << (column == 0 ? row.source : column == 1 ? row.detail : row.status);
    return texts;
}

}  // namespace

class ProgressCardTest : public FeedbackTest {
protected:
    CompressionProgressCardView card;
};

TEST_F(ProgressCardTest, EmptyCardShowsOneQueuedNoFilesRow)
{
    EXPECT_EQ(card.statusLabel()->text(), QStringLiteral("Compressing..."));
    EXPECT_EQ(card.subtitleLabel()->text(), QStringLiteral("Processing selected file"));
    EXPECT_EQ(card.selectedValueLabel()->text(), QStringLiteral("1 file"));
    EXPECT_EQ(card.completedValueLabel()->text(), QStringLiteral("0 / 1"));
    EXPECT_EQ(card.savedValueLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(rowColumn(card, 0), QStringList{QStringLiteral("No files")});
    EXPECT_EQ(rowColumn(card, 1), QStringList{QStringLiteral("-- -> --")});
    EXPECT_EQ(rowColumn(card, 2), QStringList{QStringLiteral("Queued")});
    EXPECT_TRUE(card.planSectionStackView()->isHidden());
    EXPECT_TRUE(card.activitySectionStackView()->isHidden());
    EXPECT_TRUE(card.failureSectionStackView()->isHidden());
    EXPECT_TRUE(card.actionSectionStackView()->isHidden());
    EXPECT_FALSE(card.batchSectionStackView()->isHidden());
    EXPECT_FALSE(card.shouldAutoDismissAfterHoverExit);
}

TEST_F(ProgressCardTest, RowStatusesFollowTheBusyRowAndRowsSurviveUpdates)
{
    struct Case {
        QList<Status> statuses;
        QStringList expected;
    };
    const Case cases[] = {
        {{Status::queued, Status::queued, Status::queued}, {"Queued", "Pending", "Pending"}},
        {{Status::completed, Status::completed, Status::processing, Status::queued},
         {"Created", "Created", "Processing", "Pending"}},
        {{Status::queued}, {"Queued"}},
        {{Status::skipped, Status::conflicted, Status::failed, Status::analyzing},
         {"Skipped", "Conflict", "Failed", "Analyzing"}},
    };
    for (const Case& c : cases) {
        QList<CompressionBatchItem> items;
        for (int i = 0; i < c.statuses.size(); ++i)
            items << progressItem(QStringLiteral("f%1.png").arg(i), c.statuses[i]);
        card.apply(progressEvent(CompressionTaskKind::image, Phase::progress, items));
        EXPECT_EQ(rowColumn(card, 2), c.expected);
    }
    // Sizes, a reason, an error, and a status text that wins over the status word.
    QList<CompressionBatchItem> items = {progressItem(QStringLiteral("a.png"), Status::completed),
                                         progressItem(QStringLiteral("b.png"), Status::skipped),
                                         progressItem(QStringLiteral("c.png"), Status::failed)};
    items[0].sourceBytes = 2'400'000;
    items[0].outputBytes = 1'200'000;
    items[1].detailText = QStringLiteral("already small");
    items[2].errorMessage = QStringLiteral("unreadable");
    items[2].statusText = QStringLiteral("Broken");
    card.apply(progressEvent(CompressionTaskKind::image, Phase::progress, items));
    const QList<QWidget*> first = card.batchRowViews();
    EXPECT_EQ(rowColumn(card, 1),
              (QStringList{QLocale().toString(2.4, 'f', 1) + " MB -> " + QLocale().toString(1.2, 'f', 1) + " MB",
                           "already small", "unreadable"}));
    EXPECT_EQ(rowColumn(card, 2).last(), QStringLiteral("Broken"));
    card.apply(progressEvent(CompressionTaskKind::image, Phase::progress, items));
    EXPECT_EQ(card.batchRowViews(), first);  // same keys: the rows are reused

    // A file operation keeps only the last five rows.
    QList<CompressionBatchItem> seven;
    for (int i = 0; i < 7; ++i) seven << progressItem(QStringLiteral("m%1").arg(i), Status::queued);
    seven[6].status = Status::processing;
    card.apply(progressEvent(CompressionTaskKind::fileOperation, Phase::progress, seven));
    EXPECT_EQ(rowColumn(card, 0), (QStringList{"m2", "m3", "m4", "m5", "m6"}));
    EXPECT_EQ(rowColumn(card, 2), (QStringList{"Queued", "Queued", "Queued", "Queued", "Processing"}));
}

TEST_F(ProgressCardTest, PhasesSetHeadlineSymbolSavedRatioAndDismissalHint)
{
    CompressionTaskEvent running = progressEvent(CompressionTaskKind::image, Phase::progress);
    running.totalCount = 10;
    running.completedCount = 2;
    running.skippedCount = 1;
    running.savedRatio = 0.4567;
    running.progress = 1.7;
    card.apply(running);
    EXPECT_EQ(card.statusLabel()->text(), QStringLiteral("Compressing..."));
    EXPECT_EQ(card.completedValueLabel()->text(), QStringLiteral("3 / 10"));
    EXPECT_EQ(card.selectedValueLabel()->text(), QStringLiteral("10 files"));
    EXPECT_EQ(card.savedValueLabel()->text(), QStringLiteral("45%"));
    EXPECT_TRUE(card.symbolView()->isHidden());
    card.progressBarView()->resize(200, 8);
    EXPECT_EQ(card.progressBarView()->fillWidth(), 200);
    running.progress = -0.2;
    card.apply(running);
    EXPECT_EQ(card.progressBarView()->fillWidth(), 0);
    EXPECT_FALSE(card.shouldAutoDismissAfterHoverExit);

    CompressionTaskEvent done = running;
    done.phase = Phase::completed;
    done.inputBytes = 2'400'000;
    done.outputBytes = 1'200'000;
    done.savedRatio = -0.125;
    card.apply(done);
    EXPECT_EQ(card.statusLabel()->text(), QStringLiteral("Compression complete"));
    EXPECT_EQ(card.subtitleLabel()->text(),
              QLocale().toString(2.4, 'f', 1) + " MB → " + QLocale().toString(1.2, 'f', 1) + " MB");
    EXPECT_EQ(card.savedValueLabel()->text(), QStringLiteral("-12%"));
    EXPECT_EQ(card.symbolName(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_TRUE(card.shouldAutoDismissAfterHoverExit);

    CompressionTaskEvent failed = progressEvent(CompressionTaskKind::fileOperation, Phase::failed);
    failed.skippedCount = 4;
    failed.completedCount = 1;
    failed.totalCount = 6;
    card.apply(failed);
    EXPECT_EQ(card.statusLabel()->text(), QStringLiteral("File task failed"));
    EXPECT_EQ(card.savedTitleLabel()->text(), QStringLiteral("Skipped"));
    EXPECT_EQ(card.savedValueLabel()->text(), QStringLiteral("4"));
    EXPECT_EQ(card.completedValueLabel()->text(), QStringLiteral("1 / 6"));
    EXPECT_EQ(card.symbolName(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(card.batchSectionLabel()->text(), QStringLiteral("Recent Files"));
}

TEST_F(ProgressCardTest, FileOperationSectionsAndTheirCommands)
{
    CompressionTaskEvent e = progressEvent(CompressionTaskKind::fileOperation, Phase::completed);
    for (int i = 0; i < 20; ++i)
        e.activityEntries << CompressionTaskLogEntry{QString::number(i), CompressionTaskLogCategory::file,
                                                     i == 2 || i == 5};
    e.summaryChips = {{QStringLiteral("Move"), 3, CompressionTaskChipTone::accent}};
    e.failureGroups = {{QStringLiteral("moves"), QStringLiteral("Could not move"), 2, {}, QString()},
                       {QStringLiteral("other"), QStringLiteral("Skipped"), 1, {"a", "b"}, std::nullopt}};
    e.actionButtons = {{CompressionFileTaskActionKind::revealTargets, QStringLiteral("Show"), true},
                       {CompressionFileTaskActionKind::undoMoves, QStringLiteral("Undo"), true}};
    e.sectionTitles =
        CompressionTaskSectionTitles{QStringLiteral("Steps"), std::nullopt, std::nullopt, QString(), std::nullopt};
    card.apply(e);
    EXPECT_EQ(card.logMessages(), (QStringList{"2", "5", "12", "13", "14", "15", "16", "17", "18", "19"}));
    EXPECT_EQ(card.planSectionLabel()->text(), QStringLiteral("Steps"));
    EXPECT_EQ(card.failureSectionLabel()->text(), QString());  // present but empty
    EXPECT_EQ(card.activitySectionLabel()->text(), QStringLiteral("Processing Log"));
    EXPECT_EQ(card.planChipFlowView()->chipViews().value(0)->text(), QStringLiteral("Move 3"));
    const auto groups = card.failureGroupTexts();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].detail, QStringLiteral("--"));
    EXPECT_EQ(groups[0].statusColor, SystemColors::color(SystemColors::Name::red, &card));
    EXPECT_EQ(groups[1].detail, QStringLiteral("a  ·  b"));

    QList<CompressionFileTaskActionKind> requested;
    card.onFileActionRequested = [&](CompressionFileTaskActionKind kind) { requested << kind; };
    const QList<QPushButton*> buttons = card.actionButtons();
    ASSERT_EQ(buttons.size(), 2);
    buttons[0]->click();
    buttons[1]->click();
    buttons[1]->click();
    EXPECT_EQ(requested, (QList<CompressionFileTaskActionKind>{CompressionFileTaskActionKind::revealTargets,
                                                               CompressionFileTaskActionKind::undoMoves}));
    EXPECT_TRUE(buttons[0]->isEnabled());
    EXPECT_FALSE(buttons[1]->isEnabled());

    // Six pinned entries: only the last four pinned stay beside the last eight.
    CompressionTaskEvent pins = progressEvent(CompressionTaskKind::fileOperation, Phase::progress);
    for (int i = 0; i < 20; ++i)
        pins.activityEntries << CompressionTaskLogEntry{QString::number(i), CompressionTaskLogCategory::general, i < 6};
    card.apply(pins);
    EXPECT_EQ(card.logMessages(), (QStringList{"2", "3", "4", "5", "12", "13", "14", "15", "16", "17", "18", "19"}));

    // An image event hides every file-operation section whatever it carries.
    e.kind = CompressionTaskKind::image;
    card.apply(e);
    EXPECT_TRUE(card.planSectionStackView()->isHidden());
    EXPECT_TRUE(card.activitySectionStackView()->isHidden());
    EXPECT_TRUE(card.failureSectionStackView()->isHidden());
    EXPECT_TRUE(card.actionSectionStackView()->isHidden());
}

TEST_F(ProgressCardTest, ChipsWrapAt360BeforeLayoutAndAWideChipOverflows)
{
    CompressionProgressChipFlowView flow;
    QList<CompressionTaskSummaryChip> chips;
    for (int i = 0; i < 12; ++i)
        chips << CompressionTaskSummaryChip{QStringLiteral("Chip"), i, CompressionTaskChipTone::neutral};
    flow.setChips(chips);
    const QList<QRectF> frames = flow.chipFrames(0);
    for (const QRectF& f : frames) EXPECT_LE(f.x() == 0 ? 0 : f.right(), 360);
    EXPECT_GT(frames.last().y(), 0);  // later rows stack above the first
    EXPECT_EQ(flow.intrinsicHeight(0), frames.last().bottom());

    flow.setChips({{QString(200, QLatin1Char('W')), 1, CompressionTaskChipTone::danger}});
    const QRectF wide = flow.chipFrames(100).value(0);
    EXPECT_EQ(wide.x(), 0);
    EXPECT_GT(wide.width(), 100);
    flow.setChips({});
    EXPECT_EQ(flow.intrinsicHeight(300), 0);
}

class ProgressWindowsTest : public FeedbackTest {
protected:
    ProgressWindowsTest() { FileMoveJournal::shared().clear(); }

    static CompressionTaskEventPtr runEvent(const QUuid& id, CompressionTaskKind kind, Phase phase,
                                            QList<CompressionBatchItem> items, double progress = 0.5,
                                            const QString& action = QStringLiteral("com.Quivyx.actions.compress_image"))
    {
        auto e = std::make_shared<CompressionTaskEvent>(progressEvent(kind, phase, items));
        e->interactionID = id;
        e->actionIdentifier = action;
        e->progress = progress;
        return e;
    }

    CompressionProgressWindowController windows;
};

TEST_F(ProgressWindowsTest, PlaceholderOpensThePanelAndRunsCombine)
{
    auto& image = windows.kindWindowController(CompressionTaskKind::image);
    const QUuid first = QUuid::createUuid();
    image.beginPlaceholderSession(QStringLiteral("com.Quivyx.actions.convert_image_format"), first);
    ASSERT_NE(image.panel(), nullptr);
    EXPECT_TRUE(image.panel()->isVisible());
    EXPECT_EQ(image.panel()->objectName(), QStringLiteral("toolbar.progress.panel.image"));
    const CompressionTaskEvent* combined = image.latestAggregateEvent();
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->detailText, QStringLiteral("Preparing image conversion…"));
    EXPECT_DOUBLE_EQ(combined->progress, 0.02);
    EXPECT_EQ(combined->batchItems.value(0).sourceFileName, QStringLiteral("Image Conversion"));
    EXPECT_EQ(combined->totalCount, 1);

    // Two runs: items of both, the mean progress, the logs of the run updated last.
    auto e1 = std::make_shared<CompressionTaskEvent>(
        *runEvent(first, CompressionTaskKind::image, Phase::progress, {progressItem("a", Status::completed)}, 0.2));
    e1->activityLogs = {QStringLiteral("first")};
    postCompressionTaskDidChange(e1);
    const QUuid second = QUuid::createUuid();
    auto e2 = std::make_shared<CompressionTaskEvent>(
        *runEvent(second, CompressionTaskKind::image, Phase::progress,
                  {progressItem("b", Status::processing), progressItem("c", Status::queued)}, 0.6));
    e2->activityLogs = {QStringLiteral("second")};
    postCompressionTaskDidChange(e2);
    combined = image.latestAggregateEvent();
    EXPECT_EQ(combined->batchItems.size(), 3);
    EXPECT_DOUBLE_EQ(combined->progress, 0.4);
    EXPECT_EQ(combined->activityLogs, QStringList{"second"});
    EXPECT_EQ(combined->interactionID, second);
    EXPECT_EQ(combined->phase, Phase::progress);

    // An event without an interaction changes nothing.
    auto stray = runEvent(QUuid(), CompressionTaskKind::image, Phase::failed, {});
    std::const_pointer_cast<CompressionTaskEvent>(stray)->interactionID.reset();
    postCompressionTaskDidChange(stray);
    EXPECT_EQ(image.latestAggregateEvent()->batchItems.size(), 3);
}

TEST_F(ProgressWindowsTest, FinalPhaseAndHeadlineOfEndedRuns)
{
    auto& files = windows.kindWindowController(CompressionTaskKind::fileOperation);
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    files.applyEvent(runEvent(a, CompressionTaskKind::fileOperation, Phase::failed, {progressItem("x", Status::failed)},
                              1, pluginFileOperationActionIdentifier));
    EXPECT_EQ(files.latestAggregateEvent()->phase, Phase::failed);
    EXPECT_EQ(files.latestAggregateEvent()->headlineText, QStringLiteral("File task failed"));
    files.applyEvent(runEvent(b, CompressionTaskKind::fileOperation, Phase::completed,
                              {progressItem("y", Status::completed)}, 1, pluginFileOperationActionIdentifier));
    const CompressionTaskEvent* combined = files.latestAggregateEvent();
    EXPECT_EQ(combined->phase, Phase::completed);
    EXPECT_EQ(combined->headlineText, QStringLiteral("File task complete with issues"));
    EXPECT_EQ(combined->errorMessage, QStringLiteral("Some items failed"));
    EXPECT_EQ(files.panel()->width(), 428);
    EXPECT_GE(files.panel()->height(), 260);
    EXPECT_LE(files.panel()->height(), 620);
}

TEST_F(ProgressWindowsTest, DismissalWaitsForThePointerAndANewRunCancelsIt)
{
    auto& image = windows.kindWindowController(CompressionTaskKind::image);
    const QUuid a = QUuid::createUuid();
    image.beginPlaceholderSession(QStringLiteral("com.Quivyx.actions.compress_image"), a);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(image.cardView(), &enter);
    image.applyEvent(
        runEvent(a, CompressionTaskKind::image, Phase::completed, {progressItem("a", Status::completed)}, 1));
    EXPECT_FALSE(image.hasPendingDismissal());
    advance(10s);
    EXPECT_TRUE(image.panel()->isVisible());

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(image.cardView(), &leave);
    EXPECT_TRUE(image.hasPendingDismissal());
    advance(1s);
    // A new run 1 s later cancels the dismissal and counts the finished run's items too.
    const QUuid b = QUuid::createUuid();
    image.beginPlaceholderSession(QStringLiteral("com.Quivyx.actions.compress_image"), b);
    EXPECT_FALSE(image.hasPendingDismissal());
    EXPECT_EQ(image.latestAggregateEvent()->batchItems.size(), 2);
    image.applyEvent(
        runEvent(b, CompressionTaskKind::image, Phase::completed, {progressItem("b", Status::completed)}, 1));
    advance(1900ms);
    EXPECT_TRUE(image.panel()->isVisible());
    advance(200ms);
    EXPECT_FALSE(image.panel()->isVisible());
    EXPECT_EQ(image.latestAggregateEvent(), nullptr);
    EXPECT_EQ(image.cardView()->statusLabel()->text(), QStringLiteral("Compressing..."));

    // File operations wait 4 s.
    auto& files = windows.kindWindowController(CompressionTaskKind::fileOperation);
    files.applyEvent(runEvent(a, CompressionTaskKind::fileOperation, Phase::completed, {}, 1));
    advance(3900ms);
    EXPECT_TRUE(files.panel()->isVisible());
    advance(200ms);
    EXPECT_FALSE(files.panel()->isVisible());
}

TEST_F(ProgressWindowsTest, PanelsStackTopToBottomByKind)
{
    const QUuid id = QUuid::createUuid();
    windows.kindWindowController(CompressionTaskKind::video)
        .beginPlaceholderSession(QStringLiteral("com.Quivyx.actions.compress_video"), id);
    windows.kindWindowController(CompressionTaskKind::image)
        .beginPlaceholderSession(QStringLiteral("com.Quivyx.actions.compress_image"), id);
    windows.kindWindowController(CompressionTaskKind::fileOperation)
        .beginPlaceholderSession(pluginFileOperationActionIdentifier, id);
    windows.layoutWindows();
    const QRectF vf = CompressionProgressWindowController::panelVisibleFrame();
    double top = vf.bottom() - 20;
    for (CompressionTaskKind kind :
         {CompressionTaskKind::fileOperation, CompressionTaskKind::image, CompressionTaskKind::video}) {
        QWidget* panel = windows.kindWindowController(kind).panel();
        const QRectF frame = KitWindows::frameInCocoa(panel);
        EXPECT_EQ(frame.right(), vf.right() - 20) << toString(kind).toStdString();
        EXPECT_EQ(frame.bottom(), top) << toString(kind).toStdString();
        EXPECT_GE(frame.width(), 300);
        top = frame.top() - 12;
    }
}

TEST_F(ProgressWindowsTest, PanelDragsByItsBackgroundButNotByItsButtons)
{
    auto& files = windows.kindWindowController(CompressionTaskKind::fileOperation);
    auto event = runEvent(QUuid::createUuid(), CompressionTaskKind::fileOperation, Phase::progress, {});
    std::const_pointer_cast<CompressionTaskEvent>(event)->actionButtons = {
        {CompressionFileTaskActionKind::revealTargets, QStringLiteral("Show"), true}};
    files.applyEvent(event);
    QWidget* panel = files.panel();
    ASSERT_TRUE(panel && panel->isVisible());

    // Sends a press at `at` (global), a move by `by` and a release, as the window system would.
    auto drag = [](QWidget* target, QPoint at, QPoint by, Qt::MouseButton button) {
        auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
            const QPointF local = target->mapFromGlobal(global);
            QMouseEvent e(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                          Qt::NoModifier);
            QApplication::sendEvent(target, &e);
        };
        send(QEvent::MouseButtonPress, at, button);
        send(QEvent::MouseMove, at + by, button);
        send(QEvent::MouseButtonRelease, at + by, Qt::NoButton);
    };
    struct Case {
        const char* what;
        QWidget* target;
        Qt::MouseButton button;
        QPoint expectedShift;
    };
    QPushButton* button = files.cardView()->actionButtons().value(0);
    ASSERT_NE(button, nullptr);
    const Case cases[] = {
        {"headline text", files.cardView()->statusLabel(), Qt::LeftButton, QPoint(-140, 60)},
        {"card background", files.cardView(), Qt::LeftButton, QPoint(-140, 60)},
        {"right button", files.cardView()->statusLabel(), Qt::RightButton, QPoint()},
        {"action button", button, Qt::LeftButton, QPoint()},
    };
    for (const Case& c : cases) {
        const QPoint before = panel->pos();
        const QPoint at = c.target->mapToGlobal(QPoint(4, 4));
        drag(c.target, at, QPoint(-140, 60), c.button);
        EXPECT_EQ(panel->pos() - before, c.expectedShift) << c.what;
        // Moving after the release no longer drags.
        QMouseEvent stray(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(at + QPoint(300, 300)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &stray);
        EXPECT_EQ(panel->pos() - before, c.expectedShift) << c.what;
    }
}

TEST_F(ProgressWindowsTest, UndoMovesBackOnlyJournaledMovesOfTheSameFile)
{
    QTemporaryDir dir;
    const QString src = dir.path() + "/src", dst = dir.path() + "/dst";
    QDir().mkpath(dst);
    auto makeFile = [](const QString& path, const QByteArray& data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    // Two host moves into the same folder, journaled.
    makeFile(dst + "/one.txt", "1");
    makeFile(dst + "/two.txt", "2");
    FileMoveJournal::shared().recordMove(src + "/one.txt", dst + "/one.txt");
    FileMoveJournal::shared().recordMove(src + "/two.txt", dst + "/two.txt");
    // A move the host never made: the event names the user's file.
    makeFile(dir.path() + "/precious.txt", "mine");
    // A journaled move whose file was since replaced by another.
    makeFile(dst + "/three.txt", "old");
    FileMoveJournal::shared().recordMove(src + "/three.txt", dst + "/three.txt");
    QFile::rename(dst + "/three.txt", dst + "/three-kept.txt");  // still alive: its inode is not reused
    makeFile(dst + "/three.txt", "other");
    // A journaled move whose source path is taken again.
    makeFile(dst + "/four.txt", "4");
    FileMoveJournal::shared().recordMove(src + "/four.txt", dst + "/four.txt");
    QDir().mkpath(src);
    makeFile(src + "/four.txt", "new four");

    auto e = runEvent(QUuid::createUuid(), CompressionTaskKind::fileOperation, Phase::completed, {}, 1,
                      pluginFileOperationActionIdentifier);
    auto event = std::const_pointer_cast<CompressionTaskEvent>(e);
    event->undoOperations = {{src + "/one.txt", dst + "/one.txt", "one.txt"},
                             {src + "/two.txt", dst + "/two.txt", "two.txt"},
                             {dir.path() + "/elsewhere/precious.txt", dir.path() + "/precious.txt", "precious.txt"},
                             {src + "/three.txt", dst + "/three.txt", "three.txt"},
                             {src + "/four.txt", dst + "/four.txt", "four.txt"}};
    event->targetDirectoryPaths = {dst};
    auto& files = windows.kindWindowController(CompressionTaskKind::fileOperation);
    files.applyEvent(event);
    files.handleFileAction(CompressionFileTaskActionKind::undoMoves);

    EXPECT_TRUE(QFile::exists(src + "/one.txt"));
    EXPECT_TRUE(QFile::exists(src + "/two.txt"));
    EXPECT_FALSE(QFile::exists(dst + "/one.txt"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/precious.txt"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/elsewhere"));
    EXPECT_TRUE(QFile::exists(dst + "/three.txt"));
    EXPECT_FALSE(QFile::exists(src + "/three.txt"));
    EXPECT_TRUE(QFile::exists(dst + "/four.txt"));

    files.handleFileAction(CompressionFileTaskActionKind::revealTargets);
    ASSERT_EQ(platform.workspace().revealed().size(), 1);
    EXPECT_EQ(platform.workspace().revealed()[0], QList<QUrl>{QUrl::fromLocalFile(dst)});
    // The image panel ignores file commands.
    windows.kindWindowController(CompressionTaskKind::image)
        .handleFileAction(CompressionFileTaskActionKind::revealTargets);
    EXPECT_EQ(platform.workspace().revealed().size(), 1);
}

TEST_F(ProgressWindowsTest, UndoTakesBackOnlyThePluginsOwnMovesItMayStillMake)
{
    QTemporaryDir dir;
    const QString src = dir.path() + "/src", dst = dir.path() + "/dst";
    QDir().mkpath(src);
    QDir().mkpath(dst);
    const QStringList names = {"own.txt", "refused.txt", "other.txt", "app.txt"};
    for (const QString& name : names) {
        QFile f(dst + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FileMoveJournal::shared().recordMove(src + "/own.txt", dst + "/own.txt", QStringLiteral("com.example.one"));
    FileMoveJournal::shared().recordMove(src + "/refused.txt", dst + "/refused.txt", QStringLiteral("com.example.one"));
    FileMoveJournal::shared().recordMove(src + "/other.txt", dst + "/other.txt", QStringLiteral("com.example.two"));
    FileMoveJournal::shared().recordMove(src + "/app.txt", dst + "/app.txt");
    QStringList asked;
    FileMoveJournal::setPluginMoveCheck([&](const QString& plugin, const QString& source, const QString&) {
        asked << plugin + " " + QFileInfo(source).fileName();
        return !source.endsWith("refused.txt");
    });

    auto e = runEvent(QUuid::createUuid(), CompressionTaskKind::fileOperation, Phase::completed, {}, 1,
                      pluginFileOperationActionIdentifier);
    auto event = std::const_pointer_cast<CompressionTaskEvent>(e);
    event->pluginIdentifier = QStringLiteral("com.example.one");
    for (const QString& name : names) event->undoOperations.append({src + "/" + name, dst + "/" + name, name});
    auto& files = windows.kindWindowController(CompressionTaskKind::fileOperation);
    files.applyEvent(event);
    files.handleFileAction(CompressionFileTaskActionKind::undoMoves);
    FileMoveJournal::setPluginMoveCheck(nullptr);

    EXPECT_TRUE(QFile::exists(src + "/own.txt"));
    EXPECT_FALSE(QFile::exists(src + "/refused.txt"));  // the check said no when pressed
    EXPECT_FALSE(QFile::exists(src + "/other.txt"));    // another plug-in's move
    EXPECT_FALSE(QFile::exists(src + "/app.txt"));      // the application's move
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"com.example.one own.txt", "com.example.one refused.txt"}));
    // Without a registered check, no plug-in move is taken back.
    QFile::rename(src + "/own.txt", dst + "/own.txt");
    FileMoveJournal::shared().recordMove(src + "/own.txt", dst + "/own.txt", QStringLiteral("com.example.one"));
    files.handleFileAction(CompressionFileTaskActionKind::undoMoves);
    EXPECT_FALSE(QFile::exists(src + "/own.txt"));
}

TEST_F(ProgressWindowsTest, PanelWithThreeRunsOneFailedGrabbed)
{
    auto& image = windows.kindWindowController(CompressionTaskKind::image);
    QList<std::pair<QString, Phase>> runs = {
        {"holiday-01.jpg", Phase::completed}, {"scan-broken.tif", Phase::failed}, {"portrait.png", Phase::progress}};
    for (const auto& [name, phase] : runs) {
        CompressionBatchItem item = progressItem(name, phase == Phase::completed ? Status::completed
                                                       : phase == Phase::failed  ? Status::failed
                                                                                 : Status::processing);
        if (phase == Phase::completed) {
            item.sourceBytes = 3'200'000;
            item.outputBytes = 900'000;
        }
        if (phase == Phase::failed) item.errorMessage = QStringLiteral("Unsupported image");
        auto e = std::const_pointer_cast<CompressionTaskEvent>(runEvent(
            QUuid::createUuid(), CompressionTaskKind::image, phase, {item}, phase == Phase::progress ? 0.4 : 1));
        e->detailText = QStringLiteral("Compressing ") + name;
        image.applyEvent(e);
    }
    EXPECT_EQ(image.latestAggregateEvent()->errorMessage, QStringLiteral("Some items failed"));
    EXPECT_EQ(rowColumn(*image.cardView(), 2), (QStringList{"Created", "Failed", "Processing"}));
    grab(image.panel(), QStringLiteral("progress-three-runs-one-failed"));
}
