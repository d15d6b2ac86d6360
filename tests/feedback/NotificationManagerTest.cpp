#include "FeedbackTestSupport.h"

#include "access/ToastPresenter.h"
#include "feedback/NotificationManager.h"
#include "feedback/ToastController.h"
#include "ui/LoadingIndicatorController.h"

#include <QEnterEvent>
#include <QLabel>

using namespace std::chrono_literals;

using Severity = NotificationManager::FeedbackSeverity;
using Presentation = NotificationManager::FeedbackPresentation;

namespace {

// One screen 1920 × 1080 whose visible frame leaves 25 at the top.
FeedbackPlacementInput placementInput(QSizeF size)
{
    FeedbackPlacementInput input;
    const QRectF frame(0, 0, 1920, 1080);
    input.screens = {FakeWindowServer::makeScreen(frame, frame, QStringLiteral("S"))};
    input.mouseLocation = QPointF(500, 500);
    input.windowSize = size;
    return input;
}

}  // namespace

TEST(FeedbackPlacement, OriginsForEachPositionWithClampAndPanelAvoidance)
{
    const QSizeF toast(200, 60);
    struct Case {
        const char* name;
        NotificationPosition position;
        QSizeF size;
        std::optional<QRectF> host;
        QList<QRectF> panels;
        QPointF expected;
    };
    const Case cases[] = {
        // Visible frame: x 0…1920, y 0…1055.
        {"top right", NotificationPosition::topRight, toast, {}, {}, {1920 - 200 - 24, 1055 - 60 - 24}},
        {"centre", NotificationPosition::center, toast, {}, {}, {860, (1055 - 60) / 2.0}},
        {"above a selection", NotificationPosition::relativeTo(QRectF(300, 400, 50, 20)), toast, {}, {}, {300, 430}},
        // Just under the top: pulled down to 14 below the visible frame's top.
        {"relative, clamped",
         NotificationPosition::relativeTo(QRectF(300, 1040, 50, 10)),
         toast,
         {},
         {},
         {300, 1055 - 60 - 14}},
        // 20 inside the host's top trailing corner.
        {"host window",
         NotificationPosition::windowTopTrailing(nullptr),
         toast,
         QRectF(400, 300, 600, 500),
         {},
         {1000 - 200 - 20, 800 - 60 - 20}},
        // A host running off the screen: never closer than 20 to the visible frame's edges.
        {"host off screen",
         NotificationPosition::windowTopTrailing(nullptr),
         toast,
         QRectF(1500, 900, 800, 400),
         {},
         {1920 - 200 - 20, 1055 - 60 - 20}},
        // A progress panel at the top right: the toast moves 14 below the panel column.
        {"below panels",
         NotificationPosition::topRight,
         toast,
         {},
         {QRectF(1580, 715, 320, 320)},
         {1696, 715 - 14 - 60}},
        // A panel column reaching down to the bottom: no room below, so 14 to its left.
        {"left of panels",
         NotificationPosition::topRight,
         toast,
         {},
         {QRectF(1580, 40, 320, 995)},
         {1580 - 14 - 200, 971}},
        // No room below and none to the left: only clamped.
        {"stays", NotificationPosition::topRight, toast, {}, {QRectF(100, 40, 1800, 995)}, {1696, 971}},
        // Zero size: the proposed origin, neither avoided nor clamped.
        {"zero size",
         NotificationPosition::relativeTo(QRectF(300, 1040, 50, 10)),
         QSizeF(),
         {},
         {QRectF(0, 0, 1920, 1080)},
         {300, 1060}},
    };
    for (const Case& c : cases) {
        FeedbackPlacementInput input = placementInput(c.size);
        input.hostFrame = c.host;
        input.progressPanelFrames = c.panels;
        EXPECT_EQ(feedbackPlacementOrigin(c.position, input), c.expected) << c.name;
    }
    FeedbackPlacementInput noScreen = placementInput(toast);
    noScreen.screens.clear();
    EXPECT_EQ(feedbackPlacementOrigin(NotificationPosition::topRight, noScreen), QPointF(0, 0));
}

TEST(FeedbackWords, SeverityWordsAndAlertMessages)
{
    EXPECT_EQ(NotificationManager::parseFeedbackSeverity(QStringLiteral("  Warn \n")), Severity::warning);
    EXPECT_EQ(NotificationManager::parseFeedbackSeverity(QStringLiteral("SAVED")), Severity::success);
    EXPECT_EQ(NotificationManager::parseFeedbackSeverity(QStringLiteral("danger")), Severity::error);
    EXPECT_EQ(NotificationManager::parseFeedbackSeverity(QStringLiteral("loud")), std::nullopt);
    EXPECT_EQ(NotificationManager::parseFeedbackSeverity(QVariant(3)), std::nullopt);
    const QVariant none;
    EXPECT_EQ(NotificationManager::resolveFeedbackSeverity(std::nullopt, QStringLiteral("文本已复制"), none),
              Severity::success);
    EXPECT_EQ(NotificationManager::resolveFeedbackSeverity(QStringLiteral("Upload"),
                                                           QStringLiteral("saved, then it failed"), none),
              Severity::error);
    EXPECT_EQ(NotificationManager::resolveFeedbackSeverity(std::nullopt, QStringLiteral("unsaved"), none),
              Severity::success);  // a plain substring test
    EXPECT_EQ(NotificationManager::resolveFeedbackSeverity(std::nullopt, QStringLiteral("Heads up"), none),
              Severity::info);
    EXPECT_EQ(
        NotificationManager::resolveFeedbackSeverity(std::nullopt, QStringLiteral("failed"), QStringLiteral("ok")),
        Severity::success);

    const QString title = QStringLiteral("Export");
    const std::pair<const char*, const char*> messages[] = {
        {"Export: disk full", "disk full"},           {"  Export:disk full ", "disk full"},
        {"Export：disk full", "disk full"},           {"Export - disk full", "disk full"},
        {"Export – disk full", "disk full"},          {"Export—disk full", "disk full"},
        {"Export — disk full", "Export — disk full"},  // only the em dash right after the title
        {"Exported: fine", "Exported: fine"},
    };
    for (const auto& [message, expected] : messages)
        EXPECT_EQ(NotificationManager::cleanedAlertMessage(QString::fromUtf8(message), title),
                  QString::fromUtf8(expected))
            << message;
}

class NotificationManagerTest : public FeedbackTest {
protected:
    NotificationManagerTest()
    {
        manager.alertRunner = [this](const NotificationManager::Alert& alert) { alerts << alert; };
    }
    QLabel* toastMessage() { return manager.currentTextToast() ? manager.currentTextToast()->messageLabel() : nullptr; }

    NotificationManager manager;
    QList<NotificationManager::Alert> alerts;
};

TEST_F(NotificationManagerTest, FeedbackBecomesAnAlertOrAToastBySeverityAndPresentation)
{
    manager.presentFeedback({std::nullopt, QStringLiteral("Disk full"), Severity::error});
    settle();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageText, QStringLiteral("Error"));
    EXPECT_EQ(alerts[0].informativeText, QStringLiteral("Disk full"));
    EXPECT_EQ(alerts[0].style, NotificationManager::AlertStyle::critical);
    EXPECT_EQ(alerts[0].buttonTitle, QStringLiteral("OK"));

    manager.presentFeedback({std::nullopt, QStringLiteral(" "), Severity::success, Presentation::alert});
    manager.presentFeedback({QStringLiteral("Same"), QStringLiteral("Same"), Severity::warning});
    settle();
    ASSERT_EQ(alerts.size(), 3);
    EXPECT_EQ(alerts[1].messageText, QStringLiteral("Success"));
    EXPECT_EQ(alerts[1].informativeText, std::nullopt);
    EXPECT_EQ(alerts[2].informativeText, std::nullopt);
    EXPECT_EQ(manager.currentTextToast(), nullptr);

    manager.presentFeedback({QStringLiteral("Done"), QStringLiteral("Copied"), Severity::success});
    settle();
    ASSERT_NE(manager.currentTextToast(), nullptr);
    EXPECT_EQ(alerts.size(), 3);
    EXPECT_EQ(manager.currentTextToast()->titleLabel()->text(), QStringLiteral("Done"));
    EXPECT_EQ(toastMessage()->text(), QStringLiteral("Copied"));
    // The success default: 3 s.
    advance(2900ms);
    EXPECT_TRUE(manager.currentTextToast()->window()->isVisible());
    advance(200ms);
    EXPECT_FALSE(manager.currentTextToast()->window()->isVisible());

    // An error forced into a toast stays its 5 s default.
    manager.presentFeedback({std::nullopt, QStringLiteral("Oops"), Severity::error, Presentation::toast});
    settle();
    advance(4900ms);
    EXPECT_TRUE(manager.currentTextToast()->window()->isVisible());
    advance(200ms);
    EXPECT_FALSE(manager.currentTextToast()->window()->isVisible());
}

TEST_F(NotificationManagerTest, ToastTimingOnTheVirtualClock)
{
    manager.showToast(std::nullopt, QStringLiteral("Hello"), NotificationManager::AlertStyle::informational,
                      std::nullopt, 2.0);
    ToastController* first = nullptr;
    settle();
    first = manager.currentTextToast();
    ASSERT_NE(first, nullptr);
    QWidget* window = first->window();
    EXPECT_TRUE(window->isVisible());

    // The pointer rests on it beyond its duration: it stays.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(window, &enter);
    advance(10s);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(first->isHideTimerArmed());

    // Leaving hides it 1.5 s later, whatever the duration was; alpha is back at 1.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window, &leave);
    advance(1400ms);
    EXPECT_TRUE(window->isVisible());
    advance(200ms);
    EXPECT_FALSE(window->isVisible());
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);

    // A newer toast replaces the older at once.
    manager.showToast(std::nullopt, QStringLiteral("One"));
    settle();
    QPointer<QWidget> oneWindow = manager.currentTextToast()->window();
    manager.showToast(std::nullopt, QStringLiteral("Two"));
    settle();
    EXPECT_TRUE(oneWindow.isNull() || !oneWindow->isVisible());
    EXPECT_EQ(toastMessage()->text(), QStringLiteral("Two"));
    EXPECT_TRUE(manager.currentTextToast()->window()->isVisible());
}

TEST_F(NotificationManagerTest, ToastLayoutFollowsTitleSymbolAndTextLength)
{
    ToastController plain(std::nullopt, QStringLiteral("Hi"), QStringLiteral("no.such.symbol"), Qt::red);
    EXPECT_TRUE(plain.titleLabel()->isHidden());
    EXPECT_TRUE(plain.iconImageView()->isHidden());
    EXPECT_EQ(plain.messageLabel()->font().pixelSize(), 14);
    EXPECT_EQ(plain.columnWidth(), 140);
    // Without a symbol the text starts 14 from the leading edge.
    plain.show(QPointF(100, 100), 2.0);
    EXPECT_EQ(plain.messageLabel()->mapTo(plain.window(), QPoint(0, 0)).x(), 14);

    ToastController titled(QStringLiteral("Saved"), QStringLiteral("Short"), QStringLiteral("checkmark.circle.fill"),
                           Qt::green);
    EXPECT_FALSE(titled.iconImageView()->isHidden());
    EXPECT_EQ(titled.messageLabel()->font().pixelSize(), 13);

    const QString longText = QString(QStringLiteral("a long message that wraps ")).repeated(20);
    ToastController wrapped(std::nullopt, longText, std::nullopt, Qt::blue);
    EXPECT_EQ(wrapped.columnWidth(), 420);
    EXPECT_GT(wrapped.window()->height(), 3 * QFontMetrics(wrapped.messageLabel()->font()).height());
    EXPECT_EQ(wrapped.window()->width(), 420 + 28);
}

TEST_F(NotificationManagerTest, LoadingIndicatorClosesTheTextToastAndKeepsOneBadge)
{
    manager.hideLoadingIndicator();
    settle();
    EXPECT_EQ(manager.loadingIndicator(), nullptr);

    manager.showToast(std::nullopt, QStringLiteral("Working"));
    settle();
    ASSERT_NE(manager.currentTextToast(), nullptr);
    int firstCancelRuns = 0;
    manager.showLoadingIndicator(NotificationPosition::center, [&] { ++firstCancelRuns; });
    settle();
    EXPECT_EQ(manager.currentTextToast(), nullptr);
    LoadingIndicatorController* badge = manager.loadingIndicator();
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->window()->isVisible());

    // Shown again: same badge, the old handler replaced and never run.
    manager.showLoadingIndicator(NotificationPosition::topRight);
    settle();
    EXPECT_EQ(manager.loadingIndicator(), badge);
    EXPECT_FALSE(badge->hasOnCancel());
    manager.hideLoadingIndicator();
    settle();
    EXPECT_FALSE(badge->window()->isVisible());
    EXPECT_EQ(firstCancelRuns, 0);
}

TEST_F(NotificationManagerTest, InstalledPresenterShowsTheToastsOfLowerFolders)
{
    EXPECT_EQ(&ToastPresenter::shared(), static_cast<ToastPresenter*>(&manager));
    ToastPresenter::shared().showToast(ToastKind::warning, QStringLiteral("Careful"), QStringLiteral("Low space"), 4.0,
                                       NotificationPosition::topRight);
    settle();
    ASSERT_NE(manager.currentTextToast(), nullptr);
    EXPECT_EQ(toastMessage()->text(), QStringLiteral("Low space"));
    EXPECT_FALSE(manager.currentTextToast()->iconImageView()->isHidden());
    // Placed at the top right of the pointer's screen: 24 from the visible frame's corner.
    QWidget* window = manager.currentTextToast()->window();
    const QPointF origin = manager.toastOrigin(NotificationPosition::topRight, window);
    EXPECT_EQ(origin, QPointF(1920 - window->width() - 24, 1055 - window->height() - 24));
}

TEST_F(NotificationManagerTest, ToastOfEachSeverityGrabbed)
{
    const std::pair<Severity, const char*> severities[] = {{Severity::success, "success"},
                                                           {Severity::info, "info"},
                                                           {Severity::warning, "warning"},
                                                           {Severity::error, "error"}};
    for (const auto& [severity, name] : severities) {
        manager.showToast(QStringLiteral("Export"),
                          QStringLiteral("The %1 toast of a finished export").arg(QLatin1String(name)),
                          NotificationManager::alertStyle(severity), severity, 2.0);
        settle();
        ASSERT_NE(manager.currentTextToast(), nullptr);
        const QImage image = manager.currentTextToast()->window()->grab().toImage();
        EXPECT_FALSE(image.isNull());
        grab(manager.currentTextToast()->window(), QStringLiteral("toast-%1").arg(QLatin1String(name)));
    }
}
