#include "app/OnboardingStateStore.h"
#include "app/OnboardingWebViewController.h"
#include "foundation/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {
UserDefaults& onboardingSuite()
{
    UserDefaults& suite = UserDefaults::suite(QStringLiteral("onboarding-state-test"));
    for (const QString& key : suite.keys()) suite.remove(key);
    return suite;
}
}  // namespace

TEST(OnboardingState, KeysFollowTheDistribution)
{
    UserDefaults& suite = onboardingSuite();
    const OnboardingStateStore direct(suite);
    EXPECT_EQ(direct.completedVersionKey(), QStringLiteral("onboarding.mac.direct.completedVersion"));
    EXPECT_EQ(direct.guideProgressKey(), QStringLiteral("onboarding.mac.direct.guideProgress.v1"));
    const OnboardingStateStore appStore(suite, OnboardingDistribution::appStore);
    EXPECT_EQ(appStore.completedVersionKey(), QStringLiteral("onboarding.mac.appstore.completedVersion"));
}

TEST(OnboardingState, CompletionStoresTheCurrentVersion)
{
    UserDefaults& suite = onboardingSuite();
    OnboardingStateStore store(suite);
    EXPECT_EQ(store.completedVersion(), 0);
    store.markOnboardingCompleted();
    EXPECT_EQ(suite.object(store.completedVersionKey()), QVariant(qint64(2)));
}

TEST(OnboardingState, GuideProgressIsTrimmedSortedAndReadBack)
{
    UserDefaults& suite = onboardingSuite();
    OnboardingStateStore store(suite);
    EXPECT_EQ(store.loadGuideProgress(), GuideProgress());

    store.saveGuideProgress(QStringLiteral("  ocr\n"),
                            {QStringLiteral("ocr"), QStringLiteral("  "), QStringLiteral("clipboard")});
    EXPECT_EQ(QJsonDocument::fromJson(suite.dataForKey(store.guideProgressKey())).object(),
              (QJsonObject{{"activeTopicID", "ocr"}, {"viewedTopicIDs", QJsonArray{"clipboard", "ocr"}}}));
    EXPECT_EQ(store.loadGuideProgress(),
              (GuideProgress{QStringLiteral("ocr"), {QStringLiteral("clipboard"), QStringLiteral("ocr")}}));

    // A blank active topic is none: the key is left out.
    store.saveGuideProgress(QStringLiteral(" "), {});
    EXPECT_EQ(QJsonDocument::fromJson(suite.dataForKey(store.guideProgressKey())).object(),
              (QJsonObject{{"viewedTopicIDs", QJsonArray{}}}));
}

TEST(OnboardingState, UnreadableProgressReadsAsEmpty)
{
    UserDefaults& suite = onboardingSuite();
    OnboardingStateStore store(suite);
    for (const char* stored : {R"({"activeTopicID":"ocr"})", R"({"viewedTopicIDs":["ocr",3]})",
                               R"({"activeTopicID":4,"viewedTopicIDs":[]})", "[]", "not json"}) {
        suite.set(store.guideProgressKey(), QByteArray(stored));
        EXPECT_EQ(store.loadGuideProgress(), GuideProgress()) << stored;
    }
    // Repeated ids collapse; nothing is trimmed on reading.
    suite.set(store.guideProgressKey(), QByteArray(R"({"activeTopicID":" x ","viewedTopicIDs":["ocr","ocr"]})"));
    EXPECT_EQ(store.loadGuideProgress(), (GuideProgress{QStringLiteral(" x "), {QStringLiteral("ocr")}}));
}

TEST(OnboardingPage, ContextCarriesTheModeOnlyWhenAsked)
{
    using Mode = OnboardingWebViewController::Mode;
    const GuideProgress progress{std::nullopt, {QStringLiteral("ocr"), QStringLiteral("clipboard")}};
    const QJsonObject withMode = QJsonDocument::fromJson(*OnboardingWebViewController::makeOnboardingNativeContextJSON(
                                                             Mode::guide, true, progress))
                                     .object();
    EXPECT_EQ(withMode["mode"].toString(), QStringLiteral("guide"));
    EXPECT_EQ(withMode["distribution"].toString(), QStringLiteral("direct"));
    EXPECT_EQ(withMode["guideState"].toObject(), (QJsonObject{{"viewedTopics", QJsonArray{"clipboard", "ocr"}}}));
    EXPECT_TRUE(withMode["accessibilityEnabled"].isBool());
    EXPECT_TRUE(withMode["appearance"] == "light" || withMode["appearance"] == "dark");
    EXPECT_FALSE(withMode["locale"].toString().isEmpty());

    const QJsonObject withoutMode =
        QJsonDocument::fromJson(*OnboardingWebViewController::makeOnboardingNativeContextJSON(
                                    Mode::onboarding, false, {QStringLiteral("ocr"), {}}))
            .object();
    EXPECT_FALSE(withoutMode.contains("mode"));
    EXPECT_EQ(withoutMode["guideState"].toObject(),
              (QJsonObject{{"viewedTopics", QJsonArray{}}, {"activeTopic", "ocr"}}));
}

TEST(OnboardingPage, GuideTopicsMapToTheirTargets)
{
    using Target = OnboardingWebViewController::GuideTopicTarget;
    const std::optional<Target> accessibility = Target(OnboardingWebViewController::AccessibilityTarget{});
    const struct {
        const char* topic;
        std::optional<Target> target;
    } cases[] = {
        {"toolbar-custom", Target(QStringLiteral("toolbar"))},
        {"toolbar-appearance", Target(QStringLiteral("toolbar"))},
        {"installed-extensions", Target(QStringLiteral("plugins"))},
        {"option-trigger", accessibility},
        {"clipboard", Target(QStringLiteral("clipboardHistory"))},
        {"ocr", Target(QStringLiteral("ocrRecognition"))},
        {"unified-rules", Target(QStringLiteral("appConfigs"))},
        {"seq-shortcuts", Target(QStringLiteral("builtInFileActions"))},
        {"double-click", Target(QStringLiteral("triggerRules"))},
        {"drag-trigger", Target(QStringLiteral("triggerRules"))},
        {"about", std::nullopt},
        {" ocr", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnboardingWebViewController::guideTopicPreferencePage(QString::fromUtf8(c.topic)), c.target)
            << c.topic;
    EXPECT_EQ(OnboardingWebViewController::knownGuideTopicIDs().size(), 10);
}

TEST(OnboardingPage, FitKeepsTheWindowBetweenItsMinimumAndTheScreen)
{
    const struct {
        std::optional<QSize> available;
        QSizeF requested;
        QSize expected;
    } cases[] = {
        {QSize(1440, 875), QSizeF(2000, 2000), QSize(1400, 835)},
        {QSize(1440, 875), QSizeF(100, 100), QSize(900, 620)},
        {QSize(1440, 875), QSizeF(1000, 700), QSize(1000, 700)},
        {QSize(800, 600), QSizeF(1000, 700), QSize(900, 620)},  // a small screen still gets the minimum
        {std::nullopt, QSizeF(1000, 700), QSize(960, 660)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnboardingWebViewController::fittedContentSize(c.available, c.requested), c.expected)
            << c.requested.width() << "x" << c.requested.height();
}
