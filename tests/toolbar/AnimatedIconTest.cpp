#include "toolbar/AnimatedIconDocument.h"
#include "toolbar/LottiePlayerView.h"
#include "toolbar/PluginIconRenderView.h"

#include <gtest/gtest.h>

namespace {

using namespace AnimatedIconDocument;

// A red square, 60 frames from frame 10.
const char* kSquareDocument =
    R"({"v":"5.5.2","fr":30,"ip":10,"op":70,"w":100,"h":100,"layers":[{"ty":4,"ind":1,"ip":0,"op":70,"st":0,)"
    R"("ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":0,"k":[50,50,0]},"a":{"a":0,"k":[0,0,0]},)"
    R"("s":{"a":0,"k":[100,100,100]}},"shapes":[{"ty":"rc","p":{"a":0,"k":[0,0]},"s":{"a":0,"k":[60,60]},)"
    R"("r":{"a":0,"k":0}},{"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100}}]}]})";

OrderedJson loopDocument(const OrderedJson& op, const OrderedJson& times, const char* expression = "loopOut('cycle')")
{
    OrderedJson keyframes = OrderedJson::array();
    for (const auto& t : times) keyframes.push_back({{"t", t}, {"s", {0}}});
    return {{"op", op}, {"layers", {{{"tm", {{"x", expression}, {"k", keyframes}}}}}}};
}

std::vector<double> keyframeTimes(const QByteArray& bytes, const char* path = "/layers/0/tm/k")
{
    std::vector<double> times;
    const OrderedJson document = OrderedJson::parse(bytes.toStdString());
    for (const auto& k : document.at(OrderedJson::json_pointer(path))) times.push_back(k.at("t").get<double>());
    return times;
}

QByteArray dumped(const OrderedJson& json)
{
    return QByteArray::fromStdString(json.dump());
}

TEST(AnimatedIconTest, RepeatsLoopedKeyframesUpToTheOutPoint)
{
    const QByteArray rewritten = rewriteLoopExpressions(dumped(loopDocument(25, {0, 10})));
    EXPECT_EQ(keyframeTimes(rewritten), (std::vector<double>{0, 9.999, 10, 19.999, 20}));
    EXPECT_FALSE(OrderedJson::parse(rewritten.toStdString())["layers"][0]["tm"].contains("x"));

    // Written LOOPOUT, with a time given as text: matched and read.
    EXPECT_EQ(keyframeTimes(rewriteLoopExpressions(dumped(loopDocument(12, {"5", 8}, "LOOPOUT()")))),
              (std::vector<double>{5, 7.999, 8, 10.999, 11}));

    // A layer's own out point wins; a precomposition's layers use the asset's.
    OrderedJson doc = loopDocument(100, {0, 10});
    doc["layers"][0]["op"] = 15;
    doc["assets"] = {{{"op", 12}, {"layers", {{{"tm", {{"x", "loopOut()"}, {"k", {{{"t", 0}}, {{"t", 5}}}}}}}}}}};
    const QByteArray both = rewriteLoopExpressions(dumped(doc));
    EXPECT_EQ(keyframeTimes(both), (std::vector<double>{0, 9.999, 10}));
    EXPECT_EQ(keyframeTimes(both, "/assets/0/layers/0/tm/k"), (std::vector<double>{0, 4.999, 5, 9.999, 10}));
}

TEST(AnimatedIconTest, LeavesOtherDocumentsAsTheyCame)
{
    const QList<QByteArray> unchanged = {
        dumped(loopDocument(25, {0})),                     // one keyframe
        dumped(loopDocument(10, {0, 10})),                 // last keyframe at the out point
        dumped(loopDocument(25, {0, 10}, "wiggle(1,2)")),  // no loop
        dumped(loopDocument("inf", {0, 10})),              // an endless out point is no number
        dumped(loopDocument("1e999", {0, 10})),
        QByteArray("not json"),
        QByteArray("[1,2,3]"),
    };
    for (const QByteArray& bytes : unchanged) EXPECT_EQ(rewriteLoopExpressions(bytes), bytes) << bytes.toStdString();
}

TEST(AnimatedIconTest, BoundsHoldAgainstHostileDocuments)
{
    // A tiny cycle against a huge out point stops at the keyframe cap instead of filling memory.
    const QByteArray huge = rewriteLoopExpressions(dumped(loopDocument(1e15, {0, 1})));
    EXPECT_EQ(keyframeTimes(huge).size(), std::size_t(maximumExpandedKeyframes));

    // Nesting past the cap and documents past the size cap are not parsed at all.
    QByteArray deep = QByteArray(maximumNestingDepth + 10, '[') + QByteArray(maximumNestingDepth + 10, ']');
    EXPECT_FALSE(parseBounded(deep));
    EXPECT_EQ(rewriteLoopExpressions(deep), deep);
    QByteArray big = dumped(loopDocument(25, {0, 10}));
    big.append(QByteArray(maximumDocumentBytes, ' '));
    EXPECT_FALSE(parseBounded(big));
    EXPECT_EQ(rewriteLoopExpressions(big), big);

    EXPECT_EQ(animationNumberValue(OrderedJson(" 5")), std::nullopt);
    EXPECT_EQ(animationNumberValue(OrderedJson("nan")), std::nullopt);
    EXPECT_EQ(animationNumberValue(OrderedJson(true)), 1.0);
}

TEST(AnimatedIconTest, LoadsFromADataURLBehindTheAnimationPrefix)
{
    const QByteArray doc = "{\"op\":1}";
    EXPECT_EQ(loadPluginLottieData(nullptr, "LOTTIE:data:application/json;base64," + doc.toBase64()), doc);
    EXPECT_FALSE(loadPluginLottieData(nullptr, "anim.json"));
}

TEST(AnimatedIconTest, TheRenderViewPlaysRestsAndFallsBack)
{
    PluginIconRenderView view;
    view.resize(16, 16);
    view.configure(QByteArray(kSquareDocument), PluginLottieStillFrame::frame(500), 3, std::nullopt, "Square", true);
    ASSERT_TRUE(view.animationView());
    EXPECT_EQ(view.currentIconScale(), 2);
    // Frame numbers are the document's: 10 to 69; 500 rests on the last.
    EXPECT_EQ(view.currentLottieStillFrame(), 69);
    EXPECT_TRUE(view.isLottieAnimationPlaying());
    EXPECT_TRUE(view.animationView()->isPlaying());
    view.showStillFrame(PluginLottieStillFrame::frame(2));
    EXPECT_EQ(view.currentLottieStillFrame(), 10);
    view.configure(QByteArray(kSquareDocument), PluginLottieStillFrame::first(), 1, std::nullopt, std::nullopt, true);
    view.animationView()->setCurrentFrame(30);
    view.setLottiePlaying(false);
    EXPECT_FALSE(view.animationView()->isPlaying());
    EXPECT_EQ(view.animationView()->currentFrame(), 10);  // back on its still frame
    const QImage frame = view.animationView()->renderCurrentFrame(QSize(100, 100));
    EXPECT_EQ(frame.pixelColor(50, 50), QColor(255, 0, 0));
    EXPECT_EQ(frame.pixelColor(2, 2).alpha(), 0);

    // Bytes that are no animation: the fallback shows and nothing plays.
    QImage fallback(8, 8, QImage::Format_ARGB32);
    fallback.fill(Qt::blue);
    view.configure(QByteArray("{\"op\":\"inf\"}"), std::nullopt, 1, fallback, std::nullopt, true);
    EXPECT_FALSE(view.isLottieAnimationPlaying());
    EXPECT_FALSE(view.animationView()->isVisible());
    EXPECT_EQ(view.image(), fallback);
    view.configure(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    EXPECT_FALSE(view.image().isNull());
}

}  // namespace
