#include <gtest/gtest.h>

#include <functional>

#include "input/model/FetchResult.h"
#include "input/model/SelectionContext.h"
#include "input/model/SelectionFileDetection.h"
#include "input/model/TextContent.h"

namespace {

TEST(TextContentTest, DiagnosticDescriptionCountsAndFlags)
{
    TextContent content;
    content.text = QStringLiteral("See /tmp/report.pdf and https://example.com/a.PNG 👍🏽");
    content.bundleID = QStringLiteral("org.gnome.TextEditor");
    content.selectedFileURLs = {QUrl::fromLocalFile("/x/a.PNG"), QUrl::fromLocalFile("/x/b.png"),
                                QUrl::fromLocalFile("/x/c")};
    content.canPaste = true;
    EXPECT_EQ(content.diagnosticDescription(),
              "source=accessibilityAPI bundleID=org.gnome.TextEditor textLength=51 textRole=automatic "
              "hasActionableTextSelection=false explicitLocalFileURLCount=3 explicitRemoteFileURLCount=0 "
              "textLocalFileCandidateCount=0 textRemoteFileCandidateCount=1 hasFileSelection=true "
              "hasPendingOCRSelection=false canCut=false canPaste=true localExt=[png] remoteExt=[]");

    TextContent plain;
    plain.text = QStringLiteral("hello");
    EXPECT_TRUE(plain.diagnosticDescription().contains("bundleID=nil textLength=5 textRole=automatic "
                                                       "hasActionableTextSelection=true"));
    EXPECT_TRUE(plain.diagnosticDescription().endsWith("localExt=[] remoteExt=[]"));
}

TEST(TextContentTest, ContentAndActionability)
{
    TextContent blank;
    blank.text = QStringLiteral("  \n ");
    blank.canPaste = true;
    EXPECT_FALSE(blank.hasContent());

    TextContent path;
    path.text = QStringLiteral("/home/user/notes.txt");
    EXPECT_TRUE(path.hasFileCandidates());
    EXPECT_FALSE(TextContent::isActionableText(path.text, true, SelectionTextRole::automatic));
    EXPECT_TRUE(TextContent::isActionableText(path.text, true, SelectionTextRole::actionable));
    EXPECT_FALSE(TextContent::isActionableText(" ", false, SelectionTextRole::actionable));

    TextContent region;
    region.source = SelectionSource::ocr;
    region.pendingOCRRegion = QRectF(0, 0, 10, 10);
    region.pendingOCRResponseKinds = {OCRTriggerResponseKind::recognizedText};
    EXPECT_TRUE(region.hasContent());
    EXPECT_TRUE(region.diagnosticDescription().contains("hasPendingOCRSelection=true"));
    region.source = SelectionSource::hotkey;
    EXPECT_FALSE(region.hasContent());
}

TEST(TextContentTest, EqualityLeavesOutTheFrame)
{
    TextContent a;
    a.text = "x";
    a.frame = QRectF(0, 0, 1, 1);
    TextContent b = a;
    b.frame = QRectF(5, 5, 1, 1);
    EXPECT_EQ(a, b);
    b.screenPosition = QPointF(1, 1);
    EXPECT_NE(a, b);
}

TEST(FetchResultTest, LogDescription)
{
    TextContent content;
    content.text = "a";
    EXPECT_EQ(FetchResult::makeText(content).logDescription(), "text(" + content.diagnosticDescription() + ")");
    EXPECT_EQ(FetchResult::commandCFallbackAvailable().logDescription(), "commandCFallbackAvailable");
    EXPECT_EQ(FetchResult::noSelection().logDescription(), "noSelection");
}

TEST(SelectionContextTest, EqualWhenEveryPartIsEqual)
{
    TextContent content;
    content.text = "a";
    auto make = [&] {
        return SelectionContext{SelectionGestureType::click(2, QPointF(1, 2)), FetchResult::makeText(content),
                                std::nullopt, QPointF(1, 2)};
    };
    EXPECT_EQ(make(), make());
    TextContent other = content;
    other.text = "b";
    const struct {
        const char* name;
        std::function<void(SelectionContext&)> change;
    } cases[] = {
        {"gesture", [](SelectionContext& c) { c.gesture = SelectionGestureType::click(3, QPointF(1, 2)); }},
        {"fetch result", [&](SelectionContext& c) { c.fetchResult = FetchResult::makeText(other); }},
        {"no selection", [](SelectionContext& c) { c.fetchResult = FetchResult::noSelection(); }},
        {"source application", [](SelectionContext& c) { c.sourceAppBundleID = QStringLiteral("org.example"); }},
        {"position", [](SelectionContext& c) { c.screenPosition = QPointF(1, 2.5); }},
        {"no position", [](SelectionContext& c) { c.screenPosition.reset(); }},
    };
    for (const auto& c : cases) {
        SelectionContext changed = make();
        c.change(changed);
        EXPECT_FALSE(changed == make()) << c.name;
        EXPECT_FALSE(make() == changed) << c.name;
    }
}

TEST(SelectionFileDetectionTest, LocalAndRemoteCandidates)
{
    using namespace SelectionFileDetection;
    const auto local = detectLocalFileURLs("/a/b.txt, /a/./b.txt; \"/c d/e.md\"\nnot a path");
    ASSERT_EQ(local.size(), 2);
    EXPECT_EQ(local[0].path, "/a/b.txt");
    EXPECT_EQ(local[0].fileExtension, "txt");
    EXPECT_EQ(local[1].fileName, "e.md");
    EXPECT_TRUE(detectLocalFileURLs(QString(4097, '/')).isEmpty());

    const auto remote = detectRemoteURLs("get https://example.com/x.zip or (https://example.com/y.pdf).", true);
    ASSERT_EQ(remote.size(), 2);
    EXPECT_EQ(remote[1].toString(), "https://example.com/y.pdf");
    EXPECT_TRUE(detectRemoteURLs("https://example.com/page", true).isEmpty());
    EXPECT_EQ(detectRemoteURLs("https://example.com/page", false).size(), 1);
    EXPECT_EQ(
        filterRemoteResourceURLs({QUrl("ftp://a/b.zip"), QUrl("https://a/b.ZIP"), QUrl("https://a/b.ZIP")}).size(), 1);
}

}  // namespace
