#include "../ui/web/WebTestSupport.h"

#include "access/AccessibilityManager.h"
#include "access/PermissionViewController.h"
#include "app/OnboardingGuideWindowController.h"
#include "app/OnboardingWebViewController.h"
#include "app/PermissionGuideWindowController.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "foundation/UserDefaults.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakePlatform.h"
#include "settings/PreferencesKeys.h"
#include "ui/Appearance.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {
using Mode = OnboardingGuideWindowController::PresentationMode;

// A page that records what the application hands it and posts what the test asks.
const char* const onboardingTestPage = R"(<!DOCTYPE html><html><head><script>
window.received = [];
window.quivyxInitialize = function (context) { received.push(context); };
window.atStart = { context: window.__quivyxNativeContext, rootClass: document.documentElement.className,
                   lang: document.documentElement.lang };
window.post = function (message) { window.webkit.messageHandlers.onboardingBridge.postMessage(message); };
</script></head><body>test page</body></html>)";

}  // namespace

class OnboardingWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Installed before the permission state is first read; untrusted to begin with.
        static FakePlatform* platform = new FakePlatform;
        s_platform = platform;
        platform->accessibility().setTrusted(false);
        platform->install();
    }
    void SetUp() override
    {
        QDir().mkpath(bundle.path() + "/OnboardingWeb");
        QFile page(bundle.path() + "/OnboardingWeb/index.html");
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(onboardingTestPage);
        page.close();
        previousBundle = OnboardingGuideWindowController::bundleDirectory();
        OnboardingGuideWindowController::bundleDirectory() = bundle.path();
        for (const QString& key : suite.keys()) suite.remove(key);
        OnboardingWebViewController::preferencesPageOpener() = [this](const QString& page) { openedPages << page; };
    }
    void TearDown() override
    {
        delete OnboardingGuideWindowController::shared();
        delete PermissionGuideWindowController::shared();
        OnboardingWebViewController::preferencesPageOpener() = {};
        OnboardingGuideWindowController::bundleDirectory() = previousBundle;
        setTrusted(false);
        QCoreApplication::processEvents();
    }

    static void setTrusted(bool trusted)
    {
        s_platform->accessibility().setTrusted(trusted);
        AccessibilityManager::shared().refreshTrust();
        webWaitUntil([trusted] { return AccessibilityManager::shared().isTrusted() == trusted; });
    }
    // The open window's page, once loaded and handed its first context.
    QWebEnginePage* openPage()
    {
        OnboardingGuideWindowController* controller = OnboardingGuideWindowController::shared();
        if (!controller) return nullptr;
        QWebEnginePage* page = qobject_cast<QWebEngineView*>(controller->pageController()->webView()->widget())->page();
        webWaitUntil([&] { return receivedCount(page) >= 1; });
        return page;
    }
    static int receivedCount(QWebEnginePage* page)
    {
        return webEvaluate(page, "(window.received || []).length").toInt();
    }
    static QVariantMap lastReceived(QWebEnginePage* page)
    {
        return webEvaluate(page, "window.received[window.received.length - 1]").toMap();
    }
    static void post(QWebEnginePage* page, const QString& messageJson)
    {
        webEvaluate(page, QStringLiteral("window.post(%1); 0").arg(messageJson));
    }

    static inline FakePlatform* s_platform = nullptr;
    QTemporaryDir bundle;
    QString previousBundle;
    UserDefaults& suite = UserDefaults::suite(QStringLiteral("onboarding-window-test"));
    OnboardingStateStore store{suite};
    QStringList openedPages;
};

TEST_F(OnboardingWindow, ShowsThePageWithItsContextAndSwitchesModes)
{
    AppearanceManager::setApplicationAppearance(Appearance::darkAqua());
    OnboardingGuideWindowController::show(Mode::onboarding, store);
    OnboardingGuideWindowController* onboarding = OnboardingGuideWindowController::shared();
    ASSERT_NE(onboarding, nullptr);
    EXPECT_EQ(onboarding->window()->size(), QSize(940, 660));
    EXPECT_EQ(onboarding->window()->minimumSize(), QSize(900, 620));
    QWebEnginePage* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->url().fragment(), QStringLiteral("onboarding"));

    // Before the page's own scripts: the context, the appearance class and the language.
    const QVariantMap atStart = webEvaluate(page, "window.atStart").toMap();
    EXPECT_EQ(atStart["context"].toMap()["mode"].toString(), QStringLiteral("onboarding"));
    EXPECT_EQ(atStart["rootClass"].toString(), QStringLiteral("dark"));
    EXPECT_EQ(atStart["lang"].toString(), OnboardingWebViewController::onboardingLocaleIdentifier());
    // After the load: the context with the mode; after an appearance change: without it.
    const QVariantMap first = lastReceived(page);
    EXPECT_EQ(first["mode"].toString(), QStringLiteral("onboarding"));
    EXPECT_EQ(first["appearance"].toString(), QStringLiteral("dark"));
    EXPECT_FALSE(first["accessibilityEnabled"].toBool());
    AppearanceManager::setApplicationAppearance(Appearance::aqua());
    NotificationCenter::defaultCenter().post(SettingsNotification::appAppearanceModeDidChange);
    ASSERT_TRUE(webWaitUntil([&] { return lastReceived(page)["appearance"] == "light"; }));
    EXPECT_FALSE(lastReceived(page).contains("mode"));

    // The guide replaces the onboarding window, which completes the onboarding on its way out.
    QPointer<OnboardingWebViewController> onboardingPage = onboarding->pageController();
    OnboardingGuideWindowController::show(Mode::guide, store);
    EXPECT_EQ(store.completedVersion(), 2);
    OnboardingGuideWindowController* guide = OnboardingGuideWindowController::shared();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->mode(), Mode::guide);
    // The closed window's page is gone with its renderer.
    ASSERT_TRUE(webWaitUntil([&] { return onboardingPage.isNull(); }));
    page = openPage();
    EXPECT_EQ(page->url().fragment(), QStringLiteral("guide"));
    EXPECT_EQ(lastReceived(page)["mode"].toString(), QStringLiteral("guide"));

    // Asking again brings the same window forward.
    OnboardingGuideWindowController::show(Mode::guide, store);
    EXPECT_EQ(OnboardingGuideWindowController::shared(), guide);

    // The page closes its window; a guide closing stores nothing.
    suite.remove(store.completedVersionKey());
    post(page, R"({"action": "close"})");
    ASSERT_TRUE(webWaitUntil([] { return OnboardingGuideWindowController::shared() == nullptr; }));
    EXPECT_EQ(store.completedVersion(), 0);
}

TEST_F(OnboardingWindow, PageMessagesReachTheApplication)
{
    OnboardingGuideWindowController::show(Mode::guide, store);
    QWebEnginePage* page = openPage();
    ASSERT_NE(page, nullptr);
    QWidget* window = OnboardingGuideWindowController::shared()->window();

    // Guide progress: only known ids, exactly as written.
    post(page, R"({"action": "saveGuideState",
                   "payload": {"activeTopic": "bogus", "viewedTopics": ["ocr", "bogus", " clipboard"]}})");
    ASSERT_TRUE(webWaitUntil([&] { return suite.hasStoredValue(store.guideProgressKey()); }));
    EXPECT_EQ(store.loadGuideProgress(), (GuideProgress{std::nullopt, {QStringLiteral("ocr")}}));

    // Settings pages, on the next turn of the main queue; unknown topics and bad bodies do nothing.
    post(page, R"({"action": "openConfiguration", "payload": {"topicId": "nothing"}})");
    post(page, R"({"action": "openConfiguration", "payload": "seq-shortcuts"})");
    post(page, R"("openConfiguration")");
    post(page, R"({"action": "unknown"})");
    post(page, R"({"action": "openConfiguration", "payload": {"topicId": "seq-shortcuts"}})");
    ASSERT_TRUE(webWaitUntil([&] { return !openedPages.isEmpty(); }));
    EXPECT_EQ(openedPages, QStringList{QStringLiteral("builtInFileActions")});

    // Completion leaves the window open.
    post(page, R"({"action": "completeOnboarding"})");
    ASSERT_TRUE(webWaitUntil([&] { return store.completedVersion() == 2; }));
    EXPECT_TRUE(window->isVisible());

    // Fit: both numbers, at least the minimum.
    window->resize(1000, 700);
    post(page, R"({"action": "window", "payload": {"command": "fit", "width": 100}})");
    post(page, R"({"action": "window", "payload": {"command": "shrink", "width": 100, "height": 100}})");
    post(page, R"({"action": "window", "payload": {"command": "fit", "width": 100, "height": 100}})");
    ASSERT_TRUE(webWaitUntil([&] { return window->size() != QSize(1000, 700); }));
    EXPECT_EQ(window->size(), QSize(900, 620));
}

// Without the permission, the guide panel opens and the page hears again half a second later.
TEST_F(OnboardingWindow, AccessibilityRequestsShowThePermissionGuide)
{
    VirtualScheduler clock;
    Scheduler::install(&clock);
    OnboardingGuideWindowController::show(Mode::onboarding, store);
    QWebEnginePage* page = openPage();
    ASSERT_NE(page, nullptr);
    const int before = receivedCount(page);

    post(page, R"({"action": "requestAccessibility"})");
    ASSERT_TRUE(webWaitUntil([] { return PermissionGuideWindowController::shared() != nullptr; }));
    QWidget* panel = PermissionGuideWindowController::shared()->window();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->width(), PermissionViewController::viewWidth);
    EXPECT_EQ(receivedCount(page), before);
    clock.advance(fromSeconds(OnboardingWebViewController::accessibilityRecheckDelay));
    ASSERT_TRUE(webWaitUntil([&] { return receivedCount(page) == before + 1; }));
    EXPECT_FALSE(lastReceived(page)["accessibilityEnabled"].toBool());
    EXPECT_FALSE(lastReceived(page).contains("mode"));

    // A second request shows the same panel; the permission topic asks for it too.
    post(page, R"({"action": "requestAccessibility"})");
    post(page, R"({"action": "openConfiguration", "payload": {"topicId": "option-trigger"}})");
    clock.advance(fromSeconds(OnboardingWebViewController::accessibilityRecheckDelay));
    ASSERT_TRUE(webWaitUntil([&] { return receivedCount(page) == before + 2; }));
    EXPECT_EQ(PermissionGuideWindowController::shared()->window(), panel);
    EXPECT_TRUE(openedPages.isEmpty());

    // Granted: the page hears at once, and the permission topic opens the trigger rules.
    delete PermissionGuideWindowController::shared();
    setTrusted(true);
    post(page, R"({"action": "requestAccessibility"})");
    ASSERT_TRUE(webWaitUntil([&] { return receivedCount(page) == before + 3; }));
    EXPECT_TRUE(lastReceived(page)["accessibilityEnabled"].toBool());
    post(page, R"({"action": "openConfiguration", "payload": {"topicId": "option-trigger"}})");
    ASSERT_TRUE(webWaitUntil([&] { return !openedPages.isEmpty(); }));
    EXPECT_EQ(openedPages, QStringList{QStringLiteral("triggerRules")});
    EXPECT_EQ(PermissionGuideWindowController::shared(), nullptr);
    Scheduler::install(nullptr);
}

// A renderer that ends (killed, crashed) gets the page loaded again, with a fresh context.
TEST_F(OnboardingWindow, EndedRendererReloadsThePage)
{
    OnboardingGuideWindowController::show(Mode::guide, store);
    QWebEnginePage* page = openPage();
    ASSERT_NE(page, nullptr);
    webEvaluate(page, "window.marker = 1; 0");
    const qint64 renderer = page->renderProcessPid();
    ASSERT_GT(renderer, 0);
    ::kill(pid_t(renderer), SIGKILL);
    ASSERT_TRUE(webWaitUntil([&] {
        return page->renderProcessPid() > 0 && page->renderProcessPid() != renderer && receivedCount(page) == 1;
    }));
    EXPECT_FALSE(webEvaluate(page, "window.marker").isValid());
    EXPECT_EQ(lastReceived(page)["mode"].toString(), QStringLiteral("guide"));
}

TEST_F(OnboardingWindow, FirstRunShowsTheOnboardingUntilItIsCompleted)
{
    const QByteArray testing = qgetenv("QUIVYX_TESTING");
    qunsetenv("QUIVYX_TESTING");
    const OnboardingStateStore standard = OnboardingStateStore::standard();
    const struct {
        QVariant stored;
        bool shown;
    } cases[] = {{QVariant(), true}, {qint64(1), true}, {qint64(2), false}};
    for (const auto& c : cases) {
        sharedDefaults().set(standard.completedVersionKey(), c.stored);
        OnboardingGuideWindowController::showOnboardingIfNeeded();
        EXPECT_EQ(OnboardingGuideWindowController::shared() != nullptr, c.shown) << c.stored.toString().toStdString();
        if (OnboardingGuideWindowController* shown = OnboardingGuideWindowController::shared()) {
            EXPECT_EQ(shown->mode(), Mode::onboarding);
            // Closed without a word from the page: completed all the same.
            shown->close();
            EXPECT_EQ(standard.completedVersion(), 2);
        }
    }
    qputenv("QUIVYX_TESTING", testing);
    // Test runs never show it.
    sharedDefaults().remove(standard.completedVersionKey());
    OnboardingGuideWindowController::showOnboardingIfNeeded();
    EXPECT_EQ(OnboardingGuideWindowController::shared(), nullptr);
}

TEST_F(OnboardingWindow, MissingPageShowsNothing)
{
    OnboardingGuideWindowController::bundleDirectory() = bundle.path() + "/nowhere";
    OnboardingGuideWindowController::show(Mode::onboarding, store);
    EXPECT_EQ(OnboardingGuideWindowController::shared(), nullptr);
    EXPECT_EQ(store.completedVersion(), 0);
}

// The page we ship speaks the protocol: a topic click saves the progress, its close button closes.
TEST_F(OnboardingWindow, ShippedPageDrivesTheGuide)
{
    OnboardingGuideWindowController::bundleDirectory() = previousBundle;
    for (const Appearance appearance : {Appearance::aqua(), Appearance::darkAqua()}) {
        AppearanceManager::setApplicationAppearance(appearance);
        OnboardingGuideWindowController::show(Mode::guide, store);
        OnboardingGuideWindowController* guide = OnboardingGuideWindowController::shared();
        ASSERT_NE(guide, nullptr);
        QWebEnginePage* page = qobject_cast<QWebEngineView*>(guide->pageController()->webView()->widget())->page();
        bool loaded = false;
        QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
        ASSERT_TRUE(webWaitUntil([&] {
            return loaded && webEvaluate(page, "document.querySelectorAll('#topic-list li').length").toInt() == 10;
        }));
        EXPECT_EQ(webEvaluate(page, "document.documentElement.classList.contains('dark')").toBool(),
                  isDarkAppearance(appearance));
        // An ordinary window: the window manager's frame, title and buttons, none drawn by the page.
        EXPECT_FALSE(guide->window()->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_FALSE(guide->window()->testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_EQ(guide->window()->windowTitle(), QStringLiteral("Quivyx Guide"));
        EXPECT_EQ(webEvaluate(page, "document.querySelectorAll('.bar, [data-window]').length").toInt(), 0);
        if (const QByteArray folder = qgetenv("QUIVYX_SCREENSHOT_DIR"); !folder.isEmpty()) {
            webWaitUntil([] { return false; }, 500);
            guide->window()->grab().save(QString::fromLocal8Bit(folder) + "/guide-" +
                                         (isDarkAppearance(appearance) ? "dark" : "light") + ".png");
        }
        webEvaluate(page, "document.querySelectorAll('#topic-list li')[5].click(); 0");
        ASSERT_TRUE(webWaitUntil([&] { return store.loadGuideProgress().activeTopicID == QStringLiteral("ocr"); }));
        guide->window()->close();  // the window manager's close button
        ASSERT_TRUE(webWaitUntil([] { return OnboardingGuideWindowController::shared() == nullptr; }));
    }
    AppearanceManager::setApplicationAppearance(std::nullopt);
}
