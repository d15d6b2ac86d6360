#include "AccessFixture.h"

#include "access/AccessibilityManager.h"
#include "access/ClipboardMonitorSuppression.h"
#include "access/InjectedShortcutEventLedger.h"
#include "access/PasteboardImageWriter.h"
#include "access/ToastPresenter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

namespace W = PasteboardImageWriter;

QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

class Toasts : public ToastPresenter {
public:
    void showToast(ToastKind, const std::optional<QString>&, const QString& message, double,
                   NotificationPosition) override
    {
        shown << message;
    }
    QStringList shown;
};

class PasteboardImageWriterTest : public AccessTestWithTemporaryFolder {
protected:
    PasteboardImageWriterTest()
    {
        ToastPresenter::install(&toasts);
        ClipboardMonitorSuppression::install(&suppression);
    }
    ~PasteboardImageWriterTest() override
    {
        ToastPresenter::install(nullptr);
        ClipboardMonitorSuppression::install(nullptr);
    }
    void setTrusted(bool trusted)
    {
        ax().setTrusted(trusted);
        AccessibilityManager::shared().refreshTrust();
        clock.scheduler.runDue();
    }
    Toasts toasts;
    ClipboardMonitorSuppression suppression;
};

TEST(PasteboardImageHelpersTest, TypesExtensionsAndNames)
{
    EXPECT_EQ(W::imagePasteboardType(QString("  IMAGE/PNG \n"), std::nullopt), "public.png");
    EXPECT_EQ(W::imageFileExtension(std::nullopt, QString("photo.JPEG")), "jpg");
    EXPECT_EQ(W::imageFileExtension(QString("image/avif"), QString("x.avif")), "avif");
    EXPECT_EQ(W::imageFileExtension(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(W::sanitizedImageFileName(QString("a/b:c"), "fallback.webp", "webp"), "b_c.webp");
    EXPECT_EQ(W::sanitizedImageFileName(QString("photo.JPEG"), "f.jpg", "jpg"), "photo.JPEG");
    EXPECT_EQ(W::sanitizedImageFileName(QString(""), "f.png", "png"), "f.png");
    EXPECT_EQ(W::sanitizedImageFileName(QString("::**"), "f.png", "png"), "f.png");
}

TEST_F(PasteboardImageWriterTest, InPlaceAndAsFile)
{
    const QByteArray png = pngBytes();
    EXPECT_FALSE(W::writeImageToPasteboard("not an image", QString("image/png"), std::nullopt, false));
    EXPECT_TRUE(pb().writes().isEmpty());

    ASSERT_TRUE(W::writeImageToPasteboard(png, QString("image/png"), std::nullopt, false));
    EXPECT_TRUE(suppression.isCopyMonitorSuppressed());
    EXPECT_FALSE(suppression.isHistoryMonitorSuppressed());
    ASSERT_EQ(pb().items().size(), 1);
    EXPECT_TRUE(pb().items()[0].hasType(PasteboardType::png));
    // The decoded image's TIFF rendering rides in the same item.
    ASSERT_TRUE(pb().items()[0].hasType(PasteboardType::tiff));
    const QByteArray tiff = pb().items()[0].dataForType(PasteboardType::tiff).value_or(QByteArray());
    EXPECT_TRUE(tiff.startsWith(QByteArray("II*\0", 4)) || tiff.startsWith(QByteArray("MM\0*", 4)));

    // As a file: each write gets its own folder, so an equal name never replaces an earlier file.
    ASSERT_TRUE(W::writeImageToPasteboard(png, std::nullopt, QString("shot.png"), true));
    const QString first = QUrl(*pb().stringForType(PasteboardType::fileURL)).toLocalFile();
    ASSERT_TRUE(W::writeImageFileToPasteboard(png, std::nullopt, QString("shot.png")));
    const QString second = QUrl(*pb().stringForType(PasteboardType::fileURL)).toLocalFile();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.endsWith("/shot.png") && second.endsWith("/shot.png"));
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(first.contains("/QuivyxClipboardImages/"));
    EXPECT_TRUE(pb().items()[0].hasType("NSFilenamesPboardType") || pb().types().contains("NSFilenamesPboardType"));

    // Bytes without pixel dimensions write no file and leave the pasteboard alone.
    const int writes = pb().writes().size();
    EXPECT_FALSE(W::writeImageFileToPasteboard("junk", QString("image/png"), std::nullopt));
    EXPECT_EQ(pb().writes().size(), writes);

    auto generated = W::writeTemporaryImageFile(png, std::nullopt, std::nullopt);
    ASSERT_TRUE(generated);
    EXPECT_TRUE(generated->fileName().startsWith("quivyx-image-"));
    EXPECT_TRUE(generated->fileName().endsWith(".png"));
}

TEST_F(PasteboardImageWriterTest, ReplaceSelectionDeletesOnlyIntoTheSourcesEditableFocus)
{
    RunningApplication editor;
    editor.processIdentifier = 700;
    editor.bundleIdentifier = "org.gnome.TextEditor";
    editor.activationPolicy = ActivationPolicy::regular;
    RunningApplication files;
    files.processIdentifier = 701;
    files.bundleIdentifier = "org.gnome.Nautilus";
    files.activationPolicy = ActivationPolicy::regular;
    workspace().setApplications({editor, files});
    setTrusted(true);
    {
        std::lock_guard guard(InjectedShortcutEventLedger::lock());
        InjectedShortcutEventLedger::shared().entries.clear();
    }

    // The source is an editor with an editable focus: Delete, then paste.
    ax().addFocusedTextField(700, "abc", "b");
    workspace().setFrontmost(701, false);
    W::replaceSelectionWithImage(pngBytes(), QString("org.gnome.TextEditor"), QString("public.png"));
    EXPECT_EQ(workspace().activated().last(), 700);
    clock.scheduler.advance(180ms);
    ASSERT_EQ(keys().posted().size(), 1);
    EXPECT_EQ(keys().posted()[0].events.first().keyCode, 51);
    clock.scheduler.advance(80ms);
    settleProbe();
    EXPECT_EQ(keys().posted().size(), 2);  // no Edit menu: Command-V
    ASSERT_EQ(toasts.shown.size(), 1);

    // A file manager in front (the source is gone): no Delete is posted.
    keys().clear();
    workspace().setFrontmost(701, false);
    W::replaceSelectionWithImage(pngBytes(), QString("org.gnome.Nautilus"), std::nullopt);
    clock.scheduler.advance(300ms);
    settleProbe();
    ASSERT_EQ(keys().posted().size(), 1);
    EXPECT_EQ(keys().posted()[0].chord, SystemChord::paste);

    // Basic mode: on the pasteboard, a notice, no keys.
    keys().clear();
    setTrusted(false);
    W::replaceSelectionWithImage(pngBytes(), std::nullopt, QString());
    clock.scheduler.advance(1s);
    EXPECT_TRUE(keys().posted().isEmpty());
    EXPECT_EQ(toasts.shown.size(), 3);
    EXPECT_TRUE(pb().types().contains(PasteboardType::png));
    EXPECT_TRUE(pb().types().contains(PasteboardType::tiff));
    setTrusted(true);

    W::replaceSelectionWithImage("garbage", std::nullopt, std::nullopt);
    clock.scheduler.runDue();
    EXPECT_EQ(toasts.shown.last(), "Failed to prepare the compressed image for replacement.");
}

}  // namespace
