#include "BubbleTestSupport.h"

#include "access/ToastPresenter.h"
#include "ai/bubble/AIResponseBubbleIconButton.h"
#include "ai/bubble/AIResponseBubblePoster.h"
#include "ui/PosterBitmapCap.h"
#include "ai/bubble/AIResponseBubblePosterPreviewController.h"
#include "TestOutput.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace Poster = AIResponseBubblePoster;
using Preview = AIResponseBubblePosterPreviewController;

namespace {
AIResponseBubblePosterContent posterContent(const QString& response, double width = 420)
{
    return {"Rewrite", "", "Shorten this paragraph", response, "2026.12.17 10:30", width};
}

struct CapturedNotices : ToastPresenter {
    QStringList messages;
    void showToast(ToastKind, const std::optional<QString>&, const QString& message, double,
                   NotificationPosition) override
    {
        messages << message;
    }
};

int posterMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
}  // namespace

TEST(BubblePosterRendering, PngHasTransparentRoundedCornersAndTheLayoutsBounds)
{
    auto view = Poster::makePosterView(posterContent("A short answer."), 420);
    ASSERT_EQ(view->width(), 420);
    std::optional<QByteArray> png = Poster::posterPNGData(view.get(), 28, 2);
    ASSERT_TRUE(png.has_value());
    QImage image = QImage::fromData(*png);
    ASSERT_EQ(image.size(), QSize(840, view->height() * 2));
    QDir().mkpath(testEnvironmentPath("QUIVYX_BUBBLE_GRABS"));
    image.save(testEnvironmentPath("QUIVYX_BUBBLE_GRABS") + QStringLiteral("/poster-png.png"));
    for (QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                          QPoint(image.width() - 1, image.height() - 1), QPoint(6, 6)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
    EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);

    // The measured height is the height of the built poster (trial widths are only measured).
    for (double width : {380.0, 420.0, 700.0})
        for (const auto& c : {posterContent("A short answer."), posterContent(QString("word ").repeated(400)),
                              AIResponseBubblePosterContent{"T", "Be brief and kind.", "", "x", "t", 380}})
            EXPECT_EQ(Poster::posterHeight(c, width), Poster::makePosterView(c, width)->height()) << width;

    // Nothing to show: header and footer only, never below 280; narrow widths grow to 380.
    auto empty = Poster::makePosterView({"Title", " ", " \n", "", "t", 300}, 380);
    EXPECT_EQ(empty->height(), 280);
    EXPECT_EQ(Poster::makeFittedPosterView({"Title", "", "", "", "t", 300}, {})->width(), 380);
    EXPECT_EQ(Poster::makeFittedPosterView(posterContent("x", 1000), {})->width(), 1000);
}

TEST(BubblePosterRendering, TallAnswersWidenUntilTheyFitAndHugeOnesAreRefused)
{
    Poster::Screen screen{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), 1};
    QString tall = QString("A sentence of the answer that goes on for a while. ").repeated(120);
    auto fitted = Poster::makeFittedPosterView(posterContent(tall, 380), screen);
    EXPECT_GT(fitted->width(), 380);
    EXPECT_LE(fitted->width(), 920);

    struct Case {
        QSize pixels;
        bool fits;
    } cases[] = {
        {{16384, 100}, true}, {{16385, 1}, false},    {{1, 16385}, false},
        {{8000, 4000}, true}, {{10000, 4000}, false},  // 160 MB of pixels
        {{0, 10}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PosterBitmapCap::fits(c.pixels), c.fits) << c.pixels.width();

    // Thousands of lines make a poster taller than 16,384 pixels: no bitmap is attempted.
    auto huge = Poster::makePosterView(posterContent(QString("line\n").repeated(1500)), 380);
    ASSERT_GT(huge->height(), 16384);
    EXPECT_EQ(Poster::posterPNGData(huge.get(), 28, 1), std::nullopt);
}

TEST(BubblePosterRendering, SharedPostersArePrivateFilesInAPrivateFolder)
{
    QString error;
    std::optional<QString> path = Poster::writeSharedPosterFile("png-bytes", &error);
    ASSERT_TRUE(path.has_value()) << error.toStdString();
    QFileInfo info(*path);
    EXPECT_TRUE(info.fileName().startsWith("quivyx-ai-response-poster-"));
    EXPECT_TRUE(info.fileName().endsWith(".png"));
    EXPECT_EQ(info.fileName().size(), int(QString("quivyx-ai-response-poster-.png").size() + 36));
    EXPECT_EQ(posterMode(*path), 0600);
    EXPECT_EQ(posterMode(info.absolutePath()), 0700);
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "png-bytes");
    EXPECT_NE(Poster::writeSharedPosterFile("other", &error), path);  // a new name each time
}

TEST(BubblePosterPreview, FrameBesideTheBubbleOverlapsItLeast)
{
    const QRectF v(0, 0, 1440, 875);
    const QSizeF size(400, 300);
    struct Case {
        std::optional<QRectF> owner;
        QRectF expected;
    } cases[] = {
        {std::nullopt, QRectF(520, 287.5, 400, 300)},
        {QRectF(300, 300, 420, 200), QRectF(734, 200, 400, 300)},   // right of the bubble
        {QRectF(1000, 300, 420, 200), QRectF(586, 200, 400, 300)},  // at the right edge: left
        {QRectF(100, 400, 1240, 200), QRectF(520, 86, 400, 300)},   // neither side: below
        {QRectF(100, 40, 1240, 200), QRectF(520, 254, 400, 300)},   // no room below: above
        {QRectF(30, 30, 1380, 815), QRectF(1016, 545, 400, 300)},   // all overlap alike: the farthest, first
    };
    for (const auto& c : cases)
        EXPECT_EQ(Preview::preferredFrame(size, v, c.owner), c.expected) << c.owner.value_or(QRectF()).x();
}

TEST(BubblePosterPreview, CacheKeysAndTheEightEntryCache)
{
    Preview::clearPosterCache();
    auto content = posterContent("answer");
    Poster::Screen screen;
    QString key = Preview::posterCacheKey(content, screen);
    EXPECT_EQ(key, Preview::posterCacheKey(content, screen));
    EXPECT_NE(key, Preview::posterCacheKey(content, std::nullopt));
    Poster::Screen retina = screen;
    retina.scale = 2;
    EXPECT_NE(key, Preview::posterCacheKey(content, retina));
    auto other = content;
    other.responseText = "answer ";
    EXPECT_NE(key, Preview::posterCacheKey(other, screen));
    // The empty-text separator keeps "ab" + "" apart from "a" + "b".
    EXPECT_NE(Preview::posterCacheKey({"ab", "", "", "", "", 1}, screen),
              Preview::posterCacheKey({"a", "b", "", "", "", 1}, screen));

    for (int i = 0; i < 8; ++i) Preview::cachedPosterStore(QString::number(i), QByteArray::number(i));
    EXPECT_EQ(Preview::cachedPosterLookup("0"), QByteArray("0"));  // now the most recent
    Preview::cachedPosterStore("8", "8");                          // the ninth evicts "1"
    EXPECT_EQ(Preview::cachedPosterLookup("1"), std::nullopt);
    EXPECT_EQ(Preview::cachedPosterLookup("0"), QByteArray("0"));
    EXPECT_EQ(Preview::cachedPosterLookup("8"), QByteArray("8"));
    Preview::clearPosterCache();
}

TEST_F(BubbleTest, PreviewSharesOneRenderAndSavesWholeFilesOrNone)
{
    Preview::clearPosterCache();
    CapturedNotices notices;
    ToastPresenter::install(&notices);
    int renders = 0;
    Preview::Renderer original = Preview::renderer();
    Preview::renderer() = [&](const AIResponseBubblePosterContent& c, const Poster::Screen& s) {
        ++renders;
        return original(c, s);
    };
    QTemporaryDir dir;
    QString target = dir.filePath("saved.png");
    Preview::savePanel() = [&](QWidget*, std::function<void(std::optional<QString>)> done) { done(target); };

    auto& b = make({{"state", "ready"}, {"text", "Answer to share"}, {"pinned", true}});
    b.showBubble();
    settle();
    b.handlePosterShare(b.posterShareButton);
    Preview* preview = b.posterPreviewController();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->window()->isVisible());
    EXPECT_EQ(eventTypes(), QStringList{"previewPoster"});
    BubbleTest::grab(preview->window(), QStringLiteral("poster-preview"));

    preview->handleShare();
    preview->handleSave();
    EXPECT_TRUE(preview->isRenderingPosterData());
    EXPECT_FALSE(preview->shareButton()->isEnabled());
    settle();
    EXPECT_EQ(renders, 1);
    EXPECT_TRUE(preview->shareButton()->isEnabled());
    ASSERT_EQ(eventTypes().last(), "sharePoster");
    QString shared = events.last().value("filePath").toString();
    EXPECT_EQ(posterMode(shared), 0600);
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_FALSE(QImage(target).isNull());

    // A save that cannot be written says so and leaves what is there alone (the write goes
    // through a temporary file that replaces the target only once complete).
    QString blocker = dir.filePath("not-a-folder");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    target = blocker + "/saved.png";
    preview->handleSave();
    settle();
    QFile again(blocker);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "earlier");
    ASSERT_FALSE(notices.messages.isEmpty());
    EXPECT_TRUE(notices.messages.last().startsWith("Failed to save the poster"));
    EXPECT_EQ(renders, 1);  // the bytes were kept

    // Escape closes the preview only; the next Escape has nothing to close.
    EXPECT_TRUE(b.handleKeyDown(53));
    settle();
    EXPECT_EQ(b.posterPreviewController(), nullptr);
    EXPECT_FALSE(b.handleKeyDown(53));
    Preview::renderer() = original;
    ToastPresenter::install(nullptr);
}

TEST_F(BubbleTest, PosterModeSharingWritesAPrivateFileOrShowsThePosterError)
{
    CapturedNotices notices;
    ToastPresenter::install(&notices);
    auto& b = make({{"state", "ready"}, {"text", "Answer"}, {"posterMode", true}, {"pinned", true}});
    b.showBubble();
    settle();
    b.handlePosterShare(nullptr);
    ASSERT_EQ(eventTypes(), QStringList{"sharePoster"});
    QString path = events.last().value("filePath").toString();
    EXPECT_EQ(posterMode(path), 0600);
    EXPECT_EQ(posterMode(QFileInfo(path).absolutePath()), 0700);

    // An answer that would need a bitmap beyond the cap: the poster error, no file, no event.
    events.clear();
    auto& huge = make({{"state", "ready"}, {"text", QString("line\n").repeated(1500)}, {"posterMode", true}});
    huge.handlePosterShare(nullptr);
    settle();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(notices.messages, QStringList{"The poster could not be made."});
    ToastPresenter::install(nullptr);
}
