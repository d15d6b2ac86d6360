#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/Text.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"

namespace {

QVariant text(const char* value)
{
    return QString::fromUtf8(value);
}

TEST(PluginAPIOptionReaders, Integers)
{
    const std::optional<qint64> none;
    const std::pair<QVariant, std::optional<qint64>> cases[] = {
        {3.9, 3},
        {-3.9, -3},
        {text("+7"), 7},
        {text(" 5"), none},
        {text("-"), none},
        {text("1.5"), none},
        {true, 1},
        {42.0, 42},
        {text("9223372036854775808"), none},
        {std::numeric_limits<double>::infinity(), none},
        {std::nan(""), none},
        {1e19, none},
        {QVariantList{}, none},
        {QVariant(), none},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(PluginAPI::optionalInteger(value), expected) << value.toString().toStdString();
}

TEST(PluginAPIOptionReaders, ByteLimits)
{
    const std::optional<qint64> none;
    const std::pair<QVariant, std::optional<qint64>> cases[] = {
        {0, 1},
        {-5, 1},
        {text(" 2048 "), 2048},
        {5000000000.0, 1073741824},
        {text("10MB"), none},
        {text("   "), none},
        {std::numeric_limits<double>::infinity(), 1073741824},
        {-std::numeric_limits<double>::infinity(), 1},
        {std::nan(""), none},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(PluginAPI::optionalByteLimit(value), expected) << value.toString().toStdString();
}

TEST(PluginAPIOptionReaders, DoublesAndBooleans)
{
    EXPECT_EQ(PluginAPI::optionalDouble(text("-1.5e3")), -1500.0);
    EXPECT_EQ(PluginAPI::optionalDouble(text("+.5")), 0.5);
    EXPECT_TRUE(std::isinf(*PluginAPI::optionalDouble(text("inf"))));
    EXPECT_TRUE(std::isnan(*PluginAPI::optionalDouble(text("nan"))));
    for (const char* bad : {" 1", "1 ", "", "1,5", "0x10", "--1", "+-1"})
        EXPECT_EQ(PluginAPI::optionalDouble(text(bad)), std::nullopt) << bad;

    EXPECT_EQ(PluginAPI::optionalBool(text("  YES ")), true);
    EXPECT_EQ(PluginAPI::optionalBool(text("no")), false);
    EXPECT_EQ(PluginAPI::optionalBool(text("on")), std::nullopt);
    EXPECT_EQ(PluginAPI::optionalBool(2.0), true);
    EXPECT_EQ(PluginAPI::optionalBool(0.0), false);
    EXPECT_EQ(PluginAPI::optionalBool(QVariantMap{}), std::nullopt);

    EXPECT_EQ(trimmedNonEmptyString(text(" \n\t ")), std::nullopt);
    EXPECT_EQ(trimmedNonEmptyString(5), std::nullopt);
    EXPECT_EQ(trimmedNonEmptyString(text("\u3000 hi \n")), QStringLiteral("hi"));
}

TEST(PluginAPIOptionReaders, DataURLs)
{
    const auto upper = PluginAPI::parseDataURL(QStringLiteral("  DATA:image/PNG;base64,AbC= \n"));
    EXPECT_EQ(upper.payload, "AbC=");
    EXPECT_EQ(upper.mimeType, QStringLiteral("image/png"));
    const auto plain = PluginAPI::parseDataURL(QStringLiteral("AbC="));
    EXPECT_EQ(plain.payload, "AbC=");
    EXPECT_EQ(plain.mimeType, std::nullopt);
    const auto noComma = PluginAPI::parseDataURL(QStringLiteral("data:image/png"));
    EXPECT_EQ(noComma.payload, "data:image/png");
    EXPECT_EQ(PluginAPI::parseDataURL(QStringLiteral("data:,x")).mimeType, std::nullopt);
}

TEST(PluginAPIOptionReaders, Sizes)
{
    EXPECT_EQ(PluginAPI::parsePixelSize(QStringLiteral("1024X768")), QSizeF(1024, 768));
    EXPECT_EQ(PluginAPI::parsePixelSize(QStringLiteral("1x500")), std::nullopt);
    EXPECT_EQ(PluginAPI::parsePixelSize(QStringLiteral("800")), std::nullopt);
    const std::pair<const char*, std::optional<QSizeF>> ratios[] = {
        {"16:9", QSizeF(1200, 675)},    {"9/16", QSizeF(675, 1200)}, {"1:5000", QSizeF(1, 1200)},
        {" 4 : 3 ", QSizeF(1200, 900)}, {"0:1", std::nullopt},       {"4:3:2", std::nullopt},
        {"wide", std::nullopt},
    };
    for (const auto& [ratio, expected] : ratios)
        EXPECT_EQ(imageSizeForAspectRatio(QString::fromUtf8(ratio)), expected) << ratio;
    EXPECT_EQ(PluginAPI::posterImageSize({{"size", "16:9"}}), QSizeF(1200, 675));
    EXPECT_EQ(PluginAPI::posterImageSize({{"imageSize", "huge"}, {"aspectRatio", "1:1"}}), QSizeF(1200, 1200));
}

TEST(PluginAPIOptionReaders, PosterFooter)
{
    EXPECT_EQ(PluginAPI::posterFooterTextFromOptions({{"posterFooterText", " made here "}}),
              QStringLiteral("made here"));
    const QVariantMap skipped{{"metadataItems", QVariantList{QVariantMap{{"label", "Seed"}, {"value", 7}}}},
                              {"model", "m1"},
                              {"aspectRatio", "1:1"}};
    EXPECT_EQ(PluginAPI::posterFooterTextFromOptions(skipped), QStringLiteral("Model\nm1\nAspect\n1:1"));
    const QVariantMap items{{"metadataItems", QVariantList{QVariantMap{{"label", "Seed"}, {"value", "7"}}}},
                            {"model", "m1"}};
    EXPECT_EQ(PluginAPI::posterFooterTextFromOptions(items), QStringLiteral("Seed\n7"));
    EXPECT_EQ(PluginAPI::posterFooterTextFromOptions({}), std::nullopt);
}

TEST(PluginAPIConfiguration, ResponseSystemPromptLosesItsHistoryBlocks)
{
    const QString begin = QStringLiteral("<!-- QuivyxAIHistoryContext:BEGIN -->");
    const QString end = QStringLiteral("<!-- QuivyxAIHistoryContext:END -->");
    EXPECT_EQ(PluginAPI::cleanedResponseSystemPrompt(" Be brief." + begin + "old" + end + " Answer. \n"),
              QStringLiteral("Be brief. Answer."));
    EXPECT_EQ(PluginAPI::cleanedResponseSystemPrompt("A" + begin + "x" + end + "B" + begin + "y" + end + "C"),
              QStringLiteral("ABC"));
    EXPECT_EQ(PluginAPI::cleanedResponseSystemPrompt("A" + begin + "kept"), "A" + begin + "kept");
}

class PluginAPICallTest : public ::testing::Test {
protected:
    std::shared_ptr<PluginAPI> api(QList<PluginPermission> permissions,
                                   QList<PluginRuntimeConfigurationItem> configuration = {},
                                   std::optional<ActionContext> context = std::nullopt)
    {
        auto plugin = std::make_shared<PluginRuntimePlugin>();
        plugin->identifier = QStringLiteral("com.example.api");
        plugin->permissions = std::move(permissions);
        plugin->configuration = std::move(configuration);
        return std::make_shared<PluginAPI>(PluginAPI::Setup{plugin, std::move(context), {}, {}});
    }
    RecordingRuntimeEnvironment environment;
};

TEST_F(PluginAPICallTest, NotificationForms)
{
    struct Case {
        const char* name;
        QVariant first;
        QVariant second;
        ToastKind kind;
        std::optional<QString> title;
        QString message;
    };
    const Case cases[] = {
        {"title and message", text("Done"), text("Copied"), ToastKind::success, QStringLiteral("Done"), "Copied"},
        {"severity word", text("Heads up"), QVariantMap{{"severity", " WARN "}}, ToastKind::warning, std::nullopt,
         "Heads up"},
        {"type before style", text("x"), QVariantMap{{"type", "error"}, {"style", "success"}}, ToastKind::error,
         std::nullopt, "x"},
        {"unknown word", text("Saved the file"), QVariantMap{{"severity", "critical"}}, ToastKind::success,
         std::nullopt, "Saved the file"},
        {"keyword inside", text("No errors were found"), QVariant::fromValue(nullptr), ToastKind::error, std::nullopt,
         "No errors were found"},
        {"error list first", text("Saved, but the upload failed"), QVariant(), ToastKind::error, std::nullopt,
         "Saved, but the upload failed"},
        {"chinese warning", text("请注意：警告"), QVariant(), ToastKind::warning, std::nullopt, "请注意：警告"},
        {"greeting", text("Hello"), 5, ToastKind::info, std::nullopt, "Hello"},
        {"blank title", text("first"), QVariantMap{{"title", "  "}, {"message", "Hi"}}, ToastKind::info, std::nullopt,
         "Hi"},
        {"title only", text("Body"), QVariantMap{{"title", "T"}}, ToastKind::info, QStringLiteral("T"), "Body"},
    };
    auto notifier = api({PluginPermission::notifications});
    for (const Case& c : cases) {
        environment.toasts.clear();
        notifier->showNotification(c.first, c.second);
        ASSERT_EQ(environment.toasts.size(), 1) << c.name;
        EXPECT_EQ(environment.toasts[0].kind, c.kind) << c.name;
        EXPECT_EQ(environment.toasts[0].title, c.title) << c.name;
        EXPECT_EQ(environment.toasts[0].message, c.message) << c.name;
        EXPECT_EQ(environment.toasts[0].duration, 2.0) << c.name;
    }
}

TEST_F(PluginAPICallTest, NotificationPositionAndRefusals)
{
    auto notifier = api({PluginPermission::notifications});
    notifier->showNotification(text("a"), QVariantMap{{"x", 100}, {"y", 200}});
    notifier->showNotification(text("b"), QVariantMap{{"position", QVariantMap{{"x", 100}}}});
    notifier->showNotification(42, text("c"));
    ASSERT_EQ(environment.toasts.size(), 2);
    EXPECT_EQ(environment.toasts[0].position, NotificationPosition::relativeTo(QRectF(100, 200, 0, 0)));
    EXPECT_EQ(environment.toasts[1].position, NotificationPosition::topRight);
    api({})->showNotification(text("Done"), text("Copied"));
    EXPECT_EQ(environment.toasts.size(), 2);
}

TEST_F(PluginAPICallTest, PastesCountAsPendingWorkUntilHandedOver)
{
    const QString id = QStringLiteral("com.example.api");
    PluginAPI::beginAsyncOperation(id);
    PluginAPI::beginAsyncOperation(id);
    EXPECT_EQ(PluginAPI::pendingAsyncOperationCount(id), 2);
    PluginAPI::endAsyncOperation(id);
    EXPECT_EQ(PluginAPI::pendingAsyncOperationCount(id), 1);
    api({PluginPermission::paste})->pasteText(QStringLiteral("p"));
    EXPECT_EQ(PluginAPI::pendingAsyncOperationCount(id), 1);
    PluginAPI::endAsyncOperation(id);
    EXPECT_EQ(PluginAPI::pendingAsyncOperationCount(id), std::nullopt);
    EXPECT_FALSE(PluginAPI::hasPendingAsyncOperations(id));
    ASSERT_EQ(environment.idleReleases.size(), 3);
    EXPECT_EQ(environment.idleReleases.last(), qMakePair(id, 0.5));
    EXPECT_EQ(environment.takeEvents(), QStringList{"paste:p"});
}

TEST_F(PluginAPICallTest, NativeSessionsAreASet)
{
    const QString id = QStringLiteral("com.example.sessions");
    PluginAPI::registerNativeInteractiveSession("image", "S1", id);
    PluginAPI::registerNativeInteractiveSession("image", "S1", id);
    PluginAPI::registerNativeInteractiveSession("aiBubble", "S1", id);
    EXPECT_EQ(PluginAPI::nativeInteractiveSessionCount(id), 2);
    PluginAPI::unregisterNativeInteractiveSession("image", "S1", id);
    PluginAPI::unregisterNativeInteractiveSession("video", "S9", "com.example.none");
    EXPECT_TRUE(PluginAPI::hasNativeInteractiveSessions(id));
    PluginAPI::unregisterNativeInteractiveSession("aiBubble", "S1", id);
    EXPECT_EQ(PluginAPI::nativeInteractiveSessionCount(id), std::nullopt);
}

}  // namespace
