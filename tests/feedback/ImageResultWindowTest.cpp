#include "FeedbackTestSupport.h"

#include "feedback/ImageToastController.h"
#include "feedback/ImageToastControls.h"
#include "feedback/ImageToastPoster.h"
#include "feedback/NotificationManager.h"
#include "feedback/ShareServiceRegistry.h"
#include "feedback/ToastController.h"
#include "foundation/UserDefaults.h"
#include "settings/PreferencesManager.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/Appearance.h"
#include "ui/LayerWidget.h"
#include "ui/LoadingIndicatorController.h"
#include "ui/PosterBitmapCap.h"
#include "TestOutput.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantAnimation>

using namespace std::chrono_literals;

namespace {

QImage resultImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(40, 90, 200));
    g.setColorAt(1, QColor(250, 170, 60));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(w * 0.3, h * 0.3, w * 0.4, h * 0.4));
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

ImageToastSession studioSession()
{
    ImageToastSession s;
    s.prompt = QStringLiteral("A lighthouse on a cliff at dawn, watercolour");
    s.posterFooterText = QStringLiteral("Model\ngpt-image\nAspect\n16:9\nSize\n1024x576\nMade with X");
    s.regenerateButtonTitle = QStringLiteral("Regenerate");
    s.shareButtonTitle = QStringLiteral("share poster");
    return s;
}

}  // namespace

TEST(ImageResultRecords, PlaceholderFooterChipsAndPromptText)
{
    const std::pair<std::optional<QSizeF>, QSize> sizes[] = {
        {std::nullopt, {720, 520}},    {QSizeF(0, 0), {720, 520}},     {QSizeF(1, 500), {720, 520}},
        {QSizeF(100, 50), {520, 260}}, {QSizeF(600, 400), {600, 400}}, {QSizeF(2000, 1000), {720, 360}},
        {QSizeF(2, 10000), {1, 720}},
    };
    for (const auto& [preferred, expected] : sizes) EXPECT_EQ(ImageToastRecords::placeholderSize(preferred), expected);

    auto chips = [](const char* footer) {
        QStringList out;
        for (const auto& chip : ImageToastRecords::metadataChips(QString::fromUtf8(footer)))
            out << chip.title + "=" + chip.value;
        return out;
    };
    EXPECT_EQ(chips("Model\ngpt-image\nAspect\n16:9\nSize\n1024x576\nmade with X"),
              (QStringList{"Model=gpt-image", "Ratio=16:9", "Quality=1024x576"}));
    EXPECT_EQ(chips("Model\n\nmodel-a"), QStringList{"Model=model-a"});
    EXPECT_EQ(chips("Model\nA\nmodel\nB"), QStringList{"Model=B"});
    EXPECT_EQ(chips("Ratio\n   \nQuality\nhigh"), QStringList{"Ratio=Quality"});
    EXPECT_EQ(chips("Model:\nA\nModell\nB\nOdd"), QStringList{});
    EXPECT_EQ(chips("Model Name\r\nX"), QStringList{"Model=X"});

    EXPECT_EQ(ImageToastRecords::normalizedPromptText(QStringLiteral(" \n \t")), std::nullopt);
    EXPECT_EQ(ImageToastRecords::normalizedPromptText(QStringLiteral("a\n\n  b ")), QStringLiteral("a b"));
    EXPECT_EQ(ImageToastRecords::normalizedPromptText(std::nullopt), std::nullopt);
}

TEST(ImageResultRecords, PreviewFitsTheScreen)
{
    struct Case {
        QSizeF source, visible;
        int width, height, content;
    };
    const Case cases[] = {
        {{100, 100}, {1440, 900}, 344, 344, 380},    // enlarged to 190, width raised to 344, aspect kept
        {{4000, 1000}, {1440, 900}, 524, 170, 560},  // fitted 524 × 131, height at its minimum
        {{800, 2400}, {1440, 600}, 344, 288, 380},   // 0.48 of a 600-high screen
        {{0, 0}, {1440, 900}, 344, 344, 380},
    };
    for (const Case& c : cases) {
        const auto g = ImageToastController::previewGeometry(c.source, c.visible);
        EXPECT_EQ(g.previewWidth, c.width) << c.source.width();
        EXPECT_EQ(g.previewHeight, c.height) << c.source.width();
        EXPECT_EQ(g.contentWidth, c.content) << c.source.width();
    }
}

TEST(ImageResultPoster, MeasuresAndRendersAndRefusesGiantPrompts)
{
    ImageToastPoster::Inputs inputs;
    inputs.headline = QStringLiteral("Short prompt");
    inputs.image = resultImage(1024, 1024);
    inputs.chips = {{"Model", "gpt-image"}, {"Ratio", "1:1"}, {"Quality", "high"}};
    inputs.generatedAt = QStringLiteral("2026.12.17 09:30");
    ImageToastPoster::Layout l = ImageToastPoster::measure(inputs);
    EXPECT_EQ(l.contentWidth, 944);
    EXPECT_EQ(l.width, 1240);
    EXPECT_EQ(l.panelHeight, 944);
    EXPECT_EQ(l.height, 1644);
    const std::optional<QByteArray> png = ImageToastPoster::render(inputs);
    ASSERT_TRUE(png);
    const QImage poster = QImage::fromData(*png, "PNG");
    EXPECT_EQ(poster.size(), QSize(1240, 1644));

    inputs.image = resultImage(512, 512);
    inputs.chips.clear();
    l = ImageToastPoster::measure(inputs);
    EXPECT_EQ(QSize(l.width, l.height), QSize(1016, 1132));
    inputs.image = resultImage(3000, 1000);
    l = ImageToastPoster::measure(inputs);
    EXPECT_EQ(l.contentWidth, 1144);
    EXPECT_NEAR(l.panelHeight, 410.67, 0.01);

    // A word wider than the column breaks between characters; an empty line still counts.
    const QStringList lines = ImageToastPoster::wrapPosterLines(QString(80, QLatin1Char('W')) + "\n\nend",
                                                                ImageToastPoster::headlineFont(), 720);
    EXPECT_GT(lines.size(), 3);
    EXPECT_EQ(lines.at(lines.size() - 2), QString());

    // A prompt of a thousand lines would make a poster of about 1016 × 60,000 pixels: refused.
    inputs.headline = QStringLiteral("line\n").repeated(1100);
    l = ImageToastPoster::measure(inputs);
    EXPECT_GT(l.height, PosterBitmapCap::maximumPixelSide);
    EXPECT_EQ(ImageToastPoster::render(inputs), std::nullopt);
}

TEST(ImageResultPoster, CardShadowIsBlurredAndLiftedAboveTheCard)
{
    ImageToastPoster::Inputs inputs;
    inputs.headline = QStringLiteral("Short prompt");
    inputs.image = resultImage(512, 512);
    const std::optional<QByteArray> png = ImageToastPoster::render(inputs);
    ASSERT_TRUE(png);
    const QImage poster = QImage::fromData(*png, "PNG");
    ASSERT_EQ(poster.size(), QSize(1016, 1132));
    // The card spans rows 72 to 1060; its shadow (alpha 0.1, blur 36) is lifted 18 points. Paper
    // alone is read at the canvas edges, where no glow reaches the middle column.
    const int x = poster.width() / 2;
    auto darkening = [&](int paperRow, int row) {
        return qGray(poster.pixel(x, paperRow)) - qGray(poster.pixel(x, row));
    };
    EXPECT_GE(darkening(2, 62), 10);  // 10 points above the card: well inside the shadow
    EXPECT_GE(darkening(2, 40), 3);   // 14 points beyond the lifted silhouette: the blur's tail
    EXPECT_LE(darkening(2, 40), 9);
    EXPECT_LE(darkening(1129, 1070), 3);  // 10 points below the card: the shadow is lifted away
}

class ImageResultWindowTest : public FeedbackTest {
protected:
    ImageResultWindowTest()
    {
        PreferencesManager::shared().userDefaults.remove(ImageToastController::pinnedDefaultsKey);
        ResultSavePanel::current() = [this](QWidget*, const QString& name,
                                            const QStringList& extensions) -> std::optional<QString> {
            suggestions << name + " " + extensions.join(",");
            if (!saveTo) return std::nullopt;
            return *saveTo;
        };
    }
    ~ImageResultWindowTest() override
    {
        PreferencesManager::shared().userDefaults.remove(ImageToastController::pinnedDefaultsKey);
    }
    QString lastToast()
    {
        settle();
        ToastController* toast = manager.currentTextToast();
        return toast ? toast->messageLabel()->text() : QString();
    }

    NotificationManager manager;
    QStringList suggestions;
    std::optional<QString> saveTo;
};

TEST_F(ImageResultWindowTest, PendingAndFinishedStatesWithoutAndWithASession)
{
    ImageToastController pending(ImageToastRecords::makeImageToastPlaceholder(std::nullopt), QStringLiteral("  "),
                                 std::nullopt, std::nullopt, true);
    EXPECT_TRUE(pending.promptSection()->isHidden());
    EXPECT_TRUE(pending.regenerateButton()->isHidden());
    EXPECT_EQ(pending.posterButtonTitle(), QStringLiteral("Save Poster"));
    EXPECT_EQ(pending.statusText(), QStringLiteral("Waiting for the image…"));
    EXPECT_FALSE(pending.saveImageButton()->isEnabled());
    EXPECT_EQ(pending.sourceTitleLabel()->text(), QStringLiteral("Generated Image"));
    EXPECT_TRUE(pending.isPinned());  // never stored: pinned
    EXPECT_TRUE(pending.pinButton()->showsAccentState);
    pending.present(QPointF(200, 200));
    settle();
    grab(pending.window(), QStringLiteral("image-result-pending"));

    // An image with bytes that do not decode: the type falls back to PNG.
    ImageToastUpdate update;
    update.image = resultImage(800, 600);
    update.imageData = QByteArray("not an image");
    pending.apply(update, std::nullopt, false);
    EXPECT_TRUE(pending.hasRenderedImage());
    EXPECT_EQ(pending.originalImageType(), QStringLiteral("png"));
    EXPECT_EQ(pending.statusText(), QString());
    EXPECT_TRUE(pending.saveImageButton()->isEnabled());

    ImageToastSession generating = studioSession();
    generating.isGenerating = true;
    generating.statusMessage = QStringLiteral("Generating image...");
    generating.onRegenerate = [](const QString&, ImageToastSession::Completion) {};
    ImageToastController busy(resultImage(10, 10), std::nullopt, std::nullopt, generating, true);
    EXPECT_EQ(busy.statusText(), QStringLiteral("Generating…"));
    EXPECT_FALSE(busy.regenerateButton()->isEnabled());
    EXPECT_TRUE(busy.promptTextView()->isReadOnly());
    // The finished image clears the generating flag and the status; its prompt replaces the session's.
    ImageToastUpdate done;
    done.image = resultImage(1024, 576);
    done.imageData = encoded(done.image, "JPEG");
    done.prompt = QStringLiteral("A lighthouse at night");
    done.posterFooterText = generating.posterFooterText;
    busy.apply(done, std::nullopt, false);
    EXPECT_FALSE(busy.session()->isGenerating);
    EXPECT_EQ(busy.session()->statusMessage, std::nullopt);
    EXPECT_EQ(busy.promptTextView()->toPlainText(), QStringLiteral("A lighthouse at night"));
    EXPECT_EQ(busy.originalImageType(), QStringLiteral("jpeg"));
    EXPECT_FALSE(busy.promptTextView()->isReadOnly());
    EXPECT_EQ(busy.metadataChipViews()[1]->titleLabel()->text(), QStringLiteral("RATIO"));
    EXPECT_EQ(busy.posterButtonTitle(), QStringLiteral("Save Poster"));  // "share poster" in any case
    busy.present(QPointF(200, 200));
    settle();
    grab(busy.window(), QStringLiteral("image-result-finished"));
    const std::optional<QByteArray> poster = busy.renderSharePoster();
    ASSERT_TRUE(poster);
    QFile file(testEnvironmentPath("QUIVYX_FEEDBACK_GRABS") + QStringLiteral("/share-poster.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*poster);

    // An update without footer text clears the chips.
    ImageToastUpdate bare;
    bare.image = resultImage(64, 64);
    busy.apply(bare, std::nullopt, false);
    EXPECT_TRUE(busy.metadataRow()->isHidden());
}

TEST_F(ImageResultWindowTest, PinStateIsStoredForLaterWindows)
{
    ImageToastController window(resultImage(100, 100), std::nullopt, std::nullopt, std::nullopt, false);
    UserDefaults& defaults = PreferencesManager::shared().userDefaults;
    window.togglePin();
    EXPECT_FALSE(window.isPinned());
    EXPECT_FALSE(defaults.boolForKey(ImageToastController::pinnedDefaultsKey));
    EXPECT_TRUE(defaults.hasStoredValue(ImageToastController::pinnedDefaultsKey));
    ImageToastController later(resultImage(100, 100), std::nullopt, std::nullopt, std::nullopt, false);
    EXPECT_FALSE(later.isPinned());
    EXPECT_TRUE(later.shouldAutoClose());
    later.suppressAutoClose(0.75);
    EXPECT_FALSE(later.shouldAutoClose());
    advance(800ms);
    EXPECT_TRUE(later.shouldAutoClose());
    window.togglePin();
    EXPECT_TRUE(defaults.boolForKey(ImageToastController::pinnedDefaultsKey));
    EXPECT_FALSE(window.shouldAutoClose());
}

TEST_F(ImageResultWindowTest, RegenerateRunsTheHandlerAndTakesItsAnswerOnTheMainThread)
{
    QStringList prompts;
    std::unique_ptr<QThread> worker;
    bool fail = false;
    ImageToastSession session = studioSession();
    session.onRegenerate = [&](const QString& prompt, ImageToastSession::Completion completion) {
        prompts << prompt;
        worker.reset(QThread::create([completion, fail] {
            if (fail) {
                completion(std::make_exception_ptr(std::runtime_error("quota exceeded")));
                return;
            }
            ImageToastUpdate update;
            update.image = resultImage(300, 300);
            completion(update);
        }));
        worker->start();
    };
    ImageToastController window(resultImage(200, 200), std::nullopt, std::nullopt, session, false);
    window.promptTextView()->setPlainText(QStringLiteral(" \n "));
    window.regenerateImage();
    EXPECT_EQ(lastToast(), QStringLiteral("Enter a prompt first."));
    EXPECT_TRUE(prompts.isEmpty());

    window.promptTextView()->setPlainText(QStringLiteral("  a red kite  "));
    window.regenerateImage();
    EXPECT_EQ(prompts, QStringList{"a red kite"});
    EXPECT_FALSE(window.hasRenderedImage());
    EXPECT_TRUE(window.session()->isGenerating);
    worker->wait();
    settle();
    EXPECT_TRUE(window.hasRenderedImage());
    EXPECT_FALSE(window.session()->isGenerating);
    EXPECT_EQ(window.session()->prompt, QStringLiteral("a red kite"));  // the update had none
    EXPECT_EQ(window.session()->posterFooterText, std::nullopt);

    fail = true;
    window.regenerateImage();
    worker->wait();
    settle();
    EXPECT_FALSE(window.hasRenderedImage());
    EXPECT_EQ(window.statusText(), QStringLiteral("Failed to regenerate image: quota exceeded"));
}

TEST_F(ImageResultWindowTest, SavingKeepsTheOriginalBytesAndThePosterRefusesGiantPrompts)
{
    QTemporaryDir dir;
    const QImage image = resultImage(320, 240);
    const QByteArray jpeg = encoded(image, "JPEG");
    ImageToastController window(image, std::nullopt, jpeg, std::nullopt, false);
    saveTo = dir.filePath(QStringLiteral("out.jpeg"));
    window.saveImage();
    for (int i = 0; i < 50 && !QFile::exists(*saveTo); ++i) {
        QThread::msleep(10);
        settle();
    }
    QFile saved(*saveTo);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), jpeg);
    ASSERT_EQ(suggestions.size(), 1);
    EXPECT_TRUE(suggestions[0].startsWith("quivyx-image-"));
    EXPECT_TRUE(suggestions[0].endsWith(".jpeg jpeg"));

    saveTo = dir.filePath(QStringLiteral("poster.png"));
    window.exportSharePoster();
    EXPECT_TRUE(suggestions.last().endsWith("-share-poster.png png"));
    EXPECT_FALSE(QImage(*saveTo).isNull());

    window.promptTextView()->setPlainText(QStringLiteral("line\n").repeated(1100));
    window.exportSharePoster();
    EXPECT_EQ(lastToast(), QStringLiteral("Could not create the share poster."));
    EXPECT_EQ(suggestions.size(), 2);  // no save panel for a poster that cannot be made
}

TEST_F(ImageResultWindowTest, PresenterReusesTheVisibleWindowAndClosesUnpinnedOnes)
{
    manager.showLoadingIndicator(NotificationPosition::topRight, [] { ADD_FAILURE() << "cancel handler ran"; });
    settle();
    ImageToastController* first =
        manager.showImageToast(resultImage(200, 200), QStringLiteral("first"), std::nullopt, std::nullopt, false);
    EXPECT_FALSE(manager.loadingIndicator()->window()->isVisible());
    ImageToastController* second =
        manager.showImageToast(resultImage(300, 200), QStringLiteral("second"), std::nullopt, std::nullopt, false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(manager.activeMediaToasts().size(), 1);
    EXPECT_EQ(first->promptTextView()->toPlainText(), QStringLiteral("second"));

    // Unpinned and hidden behind no visible current window: a new result closes it.
    first->togglePin();
    first->window()->hide();
    QPointer<ImageToastController> old(first);
    ImageToastController* third =
        manager.showImageToast(resultImage(300, 200), QStringLiteral("third"), std::nullopt, std::nullopt, true);
    EXPECT_NE(third, first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(manager.activeMediaToasts(), QList<ResultWindowController*>{third});
    EXPECT_EQ(manager.currentToast(), third);
}

TEST_F(ImageResultWindowTest, ASessionTakingTheWindowOverEndsTheDisplacedOne)
{
    auto ended = std::make_shared<QStringList>();
    auto session = [ended](quint64 owner) {
        ImageToastSession s;
        s.ownerID = owner;
        s.onClose = [ended, owner] { *ended << QString::number(owner); };
        return s;
    };
    ImageToastController* window =
        manager.showImageToast(resultImage(200, 200), QStringLiteral("a"), std::nullopt, session(1), false);
    EXPECT_EQ(manager.showImageToast(resultImage(200, 200), QStringLiteral("a again"), std::nullopt, session(1), false),
              window);
    EXPECT_TRUE(ended->isEmpty());
    EXPECT_EQ(manager.showImageToast(resultImage(200, 200), QStringLiteral("b"), std::nullopt, session(2), true),
              window);
    EXPECT_EQ(*ended, QStringList{"1"});
    ImageToastUpdate update;
    update.image = resultImage(200, 200);
    manager.applyImageToastUpdate(window, update, session(3), false);
    EXPECT_EQ(*ended, (QStringList{"1", "2"}));
    EXPECT_EQ(window->session()->ownerID, 3u);
}

TEST_F(ImageResultWindowTest, PromptEditorGrowsWithThePromptUntilTheWindowFillsTheScreen)
{
    ImageToastSession session = studioSession();
    session.onRegenerate = [](const QString&, ImageToastSession::Completion) {};
    session.prompt = QStringLiteral("A lighthouse");
    ImageToastController window(resultImage(100, 100), std::nullopt, std::nullopt, session, false);
    QTextEdit* text = window.promptTextView();
    QWidget* editor = window.promptEditorContainerView();
    // A 100-point image gives a 380-point window: 344 for the editor, 12 before the text and 48
    // after it for the regenerate button.
    ASSERT_EQ(window.window()->width(), 380);
    EXPECT_EQ(text->lineWrapColumnOrWidth(), 284);
    EXPECT_EQ(editor->height(), 76);  // one line: the minimum
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Each line adds its height (laid out in whole points) and a spacing of 4.
    const double lineStep = std::round(QFontMetricsF(text->font()).height()) + 4;
    text->setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
    const int fourLines = editor->height();
    text->setPlainText(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven"));
    EXPECT_NEAR(editor->height() - fourLines, 3 * lineStep, 1.0);
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Two hundred lines: the editor stops where the whole window just fits the visible frame
    // (1080 less the 25-point panel less 24) and scrolls.
    text->setPlainText(QStringLiteral("line\n").repeated(200).trimmed());
    EXPECT_EQ(window.window()->height(), 1080 - 25 - 24);
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_LT(editor->height(), 200 * lineStep);

    // Without a regenerate handler the button hides and the text takes its room.
    session.onRegenerate = nullptr;
    window.setSession(session);
    EXPECT_TRUE(window.regenerateButton()->isHidden());
    EXPECT_EQ(text->lineWrapColumnOrWidth(), 320);
    EXPECT_EQ(editor->height(), 76);
}

TEST_F(ImageResultWindowTest, WindowRestylesWhenAppearanceOrReduceTransparencyChanges)
{
    const QColor accent(0, 122, 255);
    AppearanceManager::setAccentColorOverride(accent);
    AppearanceManager::setApplicationAppearance(Appearance::aqua());
    ImageToastController window(resultImage(600, 400), QStringLiteral("A lighthouse"), std::nullopt, std::nullopt,
                                false);
    auto withAlpha = [](QColor c, double a) {
        c.setAlphaF(a);
        return c;
    };
    struct Case {
        const char* what;
        bool dark;
        bool reduced;
        QColor editorFill;
        double editorTintOpacity;
        double previewTintOpacity;
    };
    const Case cases[] = {
        {"dark", true, false, withAlpha(accent, 0.11), 0.1, 0.08},
        {"dark, reduced", true, true, QColor::fromRgbF(0.12, 0.12, 0.12), 1.0, 1.0},
        {"light, reduced", false, true, QColor::fromRgbF(0.955, 0.975, 1.0), 1.0, 1.0},
        {"light", false, false, withAlpha(accent, 0.07), 0.1, 0.08},
    };
    for (const Case& c : cases) {
        // The way the desktop tells windows: an appearance event, or the accessibility option.
        AppearanceManager::setReduceTransparencyOverride(c.reduced);
        AppearanceManager::accessibilityDisplayOptionsChanged();
        AppearanceManager::setAppearance(window.window(), c.dark ? Appearance::darkAqua() : Appearance::aqua());
        const Appearance a = c.dark ? Appearance::darkAqua() : Appearance::aqua();
        const LayerStyle& editor = window.promptEditorContainerView()->layer();
        EXPECT_EQ(editor.backgroundColor.rgba(), c.editorFill.rgba()) << c.what;
        EXPECT_EQ(editor.borderColor.rgba(), withAlpha(accent, c.dark ? 0.18 : 0.12).rgba()) << c.what;
        EXPECT_DOUBLE_EQ(editor.borderWidth, 0.5);
        EXPECT_DOUBLE_EQ(window.promptEditorBackgroundView()->configuration().fallbackTintOpacity, c.editorTintOpacity)
            << c.what;
        EXPECT_DOUBLE_EQ(window.previewContainerView()->configuration().fallbackTintOpacity, c.previewTintOpacity)
            << c.what;
        EXPECT_EQ(window.dividerView()->layer().backgroundColor, ImageToastPalette::dividerColor(a)) << c.what;
        EXPECT_EQ(window.generatedValueLabel()->palette().color(QPalette::WindowText),
                  SystemColors::color(SystemColors::Name::label, a))
            << c.what;
        EXPECT_EQ(window.promptTextView()->palette().color(QPalette::Text),
                  SystemColors::color(SystemColors::Name::label, a))
            << c.what;
        if (c.dark && !c.reduced) {
            window.present(QPointF(200, 200));
            grab(window.window(), QStringLiteral("image-result-dark"));
        }
    }
    AppearanceManager::setReduceTransparencyOverride(std::nullopt);
    AppearanceManager::setApplicationAppearance(std::nullopt);
    AppearanceManager::setAccentColorOverride(std::nullopt);
}

TEST_F(ImageResultWindowTest, ButtonsAndChipsFollowTheAppearanceOfTheirWindow)
{
    AppearanceManager::setApplicationAppearance(Appearance::aqua());
    QWidget window;
    auto* button =
        new ImageToastIconButton(QStringLiteral("pin"), std::nullopt, QString(), ImageToastIconButton::Style::standard);
    auto* chip = new ImageToastMetadataChipView;
    button->setParent(&window);
    chip->setParent(&window);
    for (const Appearance a : {Appearance::darkAqua(), Appearance::aqua(), Appearance::darkAqua()}) {
        AppearanceManager::setAppearance(&window, a);
        EXPECT_EQ(button->tintColor().rgb(), SystemColors::color(SystemColors::Name::secondaryLabel, a).rgb());
        EXPECT_EQ(chip->valueLabel()->palette().color(QPalette::WindowText),
                  SystemColors::color(SystemColors::Name::label, a));
    }
    AppearanceManager::setApplicationAppearance(std::nullopt);
}
TEST_F(ImageResultWindowTest, PillTitleIsDrawnInItsStyleColour)
{
    AppearanceManager::setAccentColorOverride(QColor(0, 122, 255));
    ImageToastPillButton pill(QStringLiteral("Save Image"), std::nullopt, ImageToastPillButton::Style::secondary,
                              QString());
    pill.resize(140, 30);
    const QImage picture = pill.grab().toImage();
    int accentPixels = 0, darkPixels = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.alpha() < 200) continue;  // the faint fill
            if (c.blue() > c.red() + 100) ++accentPixels;
            if (c.blue() < 80) ++darkPixels;
        }
    EXPECT_GT(accentPixels, 20);
    EXPECT_EQ(darkPixels, 0);
    AppearanceManager::setAccentColorOverride(std::nullopt);
}

TEST_F(ImageResultWindowTest, IconTintsKeepTheTranslucencyOfTheirColour)
{
    const QColor accent(0, 122, 255);
    AppearanceManager::setAccentColorOverride(accent);
    QWidget window;
    auto* standard =
        new ImageToastIconButton(QStringLiteral("pin"), std::nullopt, QString(), ImageToastIconButton::Style::standard);
    auto* accented = new ImageToastIconButton(QStringLiteral("sparkles"), std::nullopt, QString(),
                                              ImageToastIconButton::Style::accent);
    standard->setParent(&window);
    accented->setParent(&window);
    // The secondary label colour is black at 0.5 in light and white at 0.55 in dark; a disabled
    // standard button dims it by 0.55 more.
    struct Case {
        const char* what;
        Appearance appearance;
        bool enabled;
        QColor standardTint, accentTint;
    };
    const Case cases[] = {
        {"light", Appearance::aqua(), true, QColor::fromRgbF(0, 0, 0, 0.5), accent},
        {"light, disabled", Appearance::aqua(), false, QColor::fromRgbF(0, 0, 0, 0.275),
         QColor::fromRgbF(accent.redF(), accent.greenF(), accent.blueF(), 0.55)},
        {"dark", Appearance::darkAqua(), true, QColor::fromRgbF(1, 1, 1, 0.55), accent},
        {"dark, disabled", Appearance::darkAqua(), false, QColor::fromRgbF(1, 1, 1, 0.3025),
         QColor::fromRgbF(accent.redF(), accent.greenF(), accent.blueF(), 0.55)},
    };
    for (const Case& c : cases) {
        AppearanceManager::setAppearance(&window, c.appearance);
        standard->setEnabled(c.enabled);
        accented->setEnabled(c.enabled);
        EXPECT_EQ(standard->tintColor().rgb(), c.standardTint.rgb()) << c.what;
        EXPECT_NEAR(standard->tintColor().alphaF(), c.standardTint.alphaF(), 0.5 / 255) << c.what;
        EXPECT_EQ(accented->tintColor().rgb(), c.accentTint.rgb()) << c.what;
        EXPECT_NEAR(accented->tintColor().alphaF(), c.accentTint.alphaF(), 0.5 / 255) << c.what;
    }
    AppearanceManager::setAccentColorOverride(std::nullopt);
}

TEST_F(ImageResultWindowTest, ActionRowIsTwoButtonPairsRoundedOnTheirOuterSides)
{
    const QColor accent(0, 122, 255);
    AppearanceManager::setAccentColorOverride(accent);
    AppearanceManager::setReduceTransparencyOverride(false);
    ShareServiceRegistry::install([](const QList<QUrl>&, QWidget*) {});
    ImageToastController window(resultImage(1024, 576), QStringLiteral("A lighthouse"), std::nullopt, std::nullopt,
                                false);
    window.present(QPointF(200, 200));
    ImageToastButtonPair* pairs[] = {window.imageButtonPair(), window.posterButtonPair()};
    EXPECT_EQ(pairs[0]->first(), window.saveImageButton());
    EXPECT_EQ(pairs[0]->second(), window.shareImageButton());
    EXPECT_EQ(pairs[1]->first(), window.posterButton());
    EXPECT_EQ(pairs[1]->second(), window.sharePosterButton());
    EXPECT_EQ(pairs[0]->width(), pairs[1]->width());
    EXPECT_EQ(pairs[1]->x() - pairs[0]->geometry().right() - 1, 8);

    // Fill reaches the inner corners, next to the separator, and stops short of the outer ones.
    auto cornerAlphas = [](QWidget* button) {
        QImage picture(button->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        button->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        const int r = picture.width() - 1, b = picture.height() - 1;
        return QList<int>{qAlpha(picture.pixel(0, 0)), qAlpha(picture.pixel(r, 0)), qAlpha(picture.pixel(0, b)),
                          qAlpha(picture.pixel(r, b))};
    };
    for (ImageToastButtonPair* pair : pairs) {
        QWidget* separator = pair->separator();
        EXPECT_EQ(separator->size(), QSize(1, 30));
        EXPECT_EQ(separator->x(), pair->first()->geometry().right() + 1);
        EXPECT_EQ(pair->second()->x(), separator->x() + 1);
        EXPECT_EQ(pair->second()->width(), 36);
        const QList<int> first = cornerAlphas(pair->first()), second = cornerAlphas(pair->second());
        EXPECT_EQ(first[0], 0);  // leading corners rounded
        EXPECT_EQ(first[2], 0);
        EXPECT_GT(first[1], 0);  // trailing corners square
        EXPECT_GT(first[3], 0);
        EXPECT_GT(second[0], 0);
        EXPECT_GT(second[2], 0);
        EXPECT_EQ(second[1], 0);
        EXPECT_EQ(second[3], 0);
    }

    // The group's rim and separator in the accent stroke; a shadow in light appearance only.
    auto withAlpha = [](QColor c, double a) {
        c.setAlphaF(a);
        return c;
    };
    for (const bool dark : {false, true}) {
        AppearanceManager::setAppearance(window.window(), dark ? Appearance::darkAqua() : Appearance::aqua());
        for (ImageToastButtonPair* pair : pairs) {
            const LayerStyle& group = pair->layer();
            EXPECT_DOUBLE_EQ(group.cornerRadius, 8);
            EXPECT_DOUBLE_EQ(group.borderWidth, 0.6);
            EXPECT_EQ(group.borderColor.rgba(), withAlpha(accent, dark ? 0.26 : 0.16).rgba());
            EXPECT_EQ(group.backgroundColor.alpha(), 0);
            EXPECT_EQ(group.shadowColor.rgba(), withAlpha(accent, dark ? 0 : 0.1).rgba());
            EXPECT_FLOAT_EQ(group.shadowOpacity, dark ? 0 : 1);
            EXPECT_DOUBLE_EQ(group.shadowRadius, 5);
            EXPECT_EQ(group.shadowOffset, QPointF(0, -1));
            EXPECT_EQ(pair->separator()->layer().backgroundColor.rgba(), group.borderColor.rgba());
        }
        grab(window.window(),
             dark ? QStringLiteral("image-result-actions-dark") : QStringLiteral("image-result-actions-light"));
    }

    // Without a share service the first button of each group stands alone, rounded all round.
    ShareServiceRegistry::install(nullptr);
    window.refreshState();
    for (ImageToastButtonPair* pair : pairs) {
        EXPECT_TRUE(pair->second()->isHidden());
        EXPECT_TRUE(pair->separator()->isHidden());
        EXPECT_EQ(pair->first()->layerMaskedCorners(), ImageToastLayerCorners::all);
    }
    AppearanceManager::setReduceTransparencyOverride(true);
    AppearanceManager::setAccentColorOverride(std::nullopt);
}

TEST_F(ImageResultWindowTest, StatusCapsuleIsGlassWithASpinnerWhileGenerating)
{
    const QColor accent(0, 122, 255);
    AppearanceManager::setAccentColorOverride(accent);
    ImageToastSession generating = studioSession();
    generating.isGenerating = true;
    ImageToastSession waiting = studioSession();
    waiting.statusMessage = QStringLiteral("Enter a prompt, then click Generate.");
    struct Case {
        const char* what;
        std::optional<ImageToastSession> session;
        bool pending;
        bool dark, reduced;
        bool shown, spinning;
        QColor tint;
        double tintOpacity;
    };
    const QColor accentTint = QColor::fromRgbF(accent.redF(), accent.greenF(), accent.blueF(), 0.10);
    const Case cases[] = {
        {"generating, light", generating, true, false, false, true, true, accentTint, 0.12},
        {"generating, dark", generating, true, true, false, true, true, accentTint, 0.12},
        {"generating, dark, reduced", generating, true, true, true, true, true,
         SystemColors::color(SystemColors::Name::windowBackground, Appearance::darkAqua()), 1.0},
        {"status message, light, reduced", waiting, true, false, true, true, false, QColor(Qt::white), 1.0},
        {"waiting without a session", std::nullopt, true, false, false, true, false, accentTint, 0.12},
        {"finished", std::nullopt, false, false, false, false, false, accentTint, 0.12},
    };
    for (const Case& c : cases) {
        AppearanceManager::setReduceTransparencyOverride(c.reduced);
        AppearanceManager::setApplicationAppearance(c.dark ? Appearance::darkAqua() : Appearance::aqua());
        ImageToastController window(resultImage(1024, 576), std::nullopt, std::nullopt, c.session, c.pending);
        window.present(QPointF(200, 200));
        settle();
        const AdaptiveGlassEffectView* glass = window.previewOverlayBackgroundView();
        EXPECT_EQ(window.previewOverlayView()->isVisible(), c.shown) << c.what;
        EXPECT_EQ(glass->glassBackgroundHidden(), !c.shown) << c.what;
        EXPECT_EQ(window.previewSpinner()->isVisible(), c.spinning) << c.what;
        EXPECT_EQ(window.previewSpinner()->isSpinning(), c.spinning) << c.what;
        if (!c.shown) continue;
        EXPECT_EQ(glass->configuration().kind, AdaptiveGlassSurfaceKind::hud) << c.what;
        EXPECT_DOUBLE_EQ(glass->configuration().cornerRadius, 16) << c.what;
        EXPECT_EQ(glass->configuration().tintColor.value_or(QColor()).rgba(), c.tint.rgba()) << c.what;
        EXPECT_DOUBLE_EQ(glass->configuration().fallbackTintOpacity, c.tintOpacity) << c.what;
        // Light text on the dark HUD material; the window's own label colour on the opaque surface.
        const bool lightText = c.dark || !c.reduced;
        EXPECT_EQ(window.previewStatusLabel()->palette().color(QPalette::WindowText),
                  lightText ? QColor::fromRgbF(1, 1, 1, 0.85) : QColor::fromRgbF(0, 0, 0, 0.85))
            << c.what;
        // The capsule sits in the middle of the preview, the spinner above the text.
        const QWidget* capsule = window.previewOverlayStack();
        EXPECT_EQ(capsule->geometry().center(), window.previewOverlayView()->rect().center()) << c.what;
        EXPECT_EQ(glass->geometry(), capsule->rect()) << c.what;
        if (c.spinning)
            EXPECT_LT(window.previewSpinner()->mapTo(capsule, QPoint(0, 32)).y(),
                      window.previewStatusLabel()->mapTo(capsule, QPoint(0, 0)).y())
                << c.what;
        if (!c.reduced && c.spinning)
            grab(window.window(), QStringLiteral("image-result-generating-%1").arg(c.dark ? "dark" : "light"));
    }
    AppearanceManager::setApplicationAppearance(std::nullopt);
    AppearanceManager::setReduceTransparencyOverride(true);
    AppearanceManager::setAccentColorOverride(std::nullopt);
}

TEST_F(ImageResultWindowTest, CardBackgroundIsAViewOfItsOwnBehindAllContent)
{
    ImageToastController window(resultImage(1024, 576), QStringLiteral("A lighthouse"), std::nullopt, std::nullopt,
                                false);
    window.present(QPointF(200, 200));
    settle();
    ImageToastPosterBackgroundView* chrome = window.chromeView();
    QWidget* root = chrome->parentWidget();
    EXPECT_EQ(chrome->geometry(), root->rect());
    EXPECT_EQ(root->size(), window.window()->size());
    for (QWidget* content : std::initializer_list<QWidget*>{window.pinButton(), window.previewContainerView(),
                                                            window.metadataRow(), window.posterButtonPair()})
        EXPECT_TRUE(chrome->isAncestorOf(content));
    EXPECT_DOUBLE_EQ(chrome->layer().cornerRadius, 12);
    EXPECT_DOUBLE_EQ(chrome->layer().borderWidth, 0);
    // It clips its content to its rounded corners.
    EXPECT_FALSE(chrome->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(chrome->mask().contains(QPoint(chrome->width() - 1, chrome->height() - 1)));
    EXPECT_TRUE(chrome->mask().contains(QPoint(12, 0)));
    EXPECT_TRUE(chrome->mask().contains(chrome->rect().center()));
    // A border never survives an appearance change.
    chrome->layer().borderWidth = 2;
    chrome->layer().borderColor = Qt::red;
    AppearanceManager::setAppearance(window.window(), Appearance::darkAqua());
    EXPECT_DOUBLE_EQ(chrome->layer().borderWidth, 0);
    EXPECT_EQ(chrome->layer().borderColor.alpha(), 0);
    grab(window.window(), QStringLiteral("image-result-card-dark"));
}

TEST_F(ImageResultWindowTest, FirstImageFadesInAndAPresentedWindowGlidesToItsNewSize)
{
    ImageToastSession session = studioSession();
    session.preferredPreviewSourceSize = QSizeF(1024, 1024);
    ImageToastUpdate wide;
    wide.image = resultImage(1024, 512);
    ImageToastUpdate square;
    square.image = resultImage(600, 600);

    // With animations off (the tests' default) everything ends at once.
    ImageToastController still(ImageToastRecords::makeImageToastPlaceholder(std::nullopt), std::nullopt, std::nullopt,
                               session, true);
    still.present(QPointF(200, 300));
    still.apply(wide, std::nullopt, false);
    EXPECT_DOUBLE_EQ(still.imageView()->alphaValue(), 1.0);
    EXPECT_TRUE(still.findChildren<QVariantAnimation*>().isEmpty());
    EXPECT_TRUE(still.imageView()->findChildren<QVariantAnimation*>().isEmpty());
    const QSize finalSize = still.window()->size();

    // With animations on, the steps are driven by hand: no waiting on the wall clock.
    UiAnimations::setEnabled(true);
    ImageToastController window(ImageToastRecords::makeImageToastPlaceholder(std::nullopt), std::nullopt, std::nullopt,
                                session, true);
    const QSize pendingSize = window.window()->size();
    ASSERT_GT(pendingSize.height(), finalSize.height() + 1);  // a square placeholder, then a wide image
    window.present(QPointF(200, 300));
    const QRect before = window.window()->geometry();
    window.apply(wide, std::nullopt, false);
    const QList<QVariantAnimation*> fades = window.imageView()->findChildren<QVariantAnimation*>();
    const QList<QVariantAnimation*> glides = window.findChildren<QVariantAnimation*>();
    ASSERT_EQ(fades.size(), 1);
    ASSERT_EQ(glides.size(), 1);
    EXPECT_EQ(fades[0]->duration(), 280);
    EXPECT_EQ(glides[0]->duration(), 180);
    EXPECT_DOUBLE_EQ(window.imageView()->alphaValue(), 0.0);
    // The width changes at once, so the prompt wraps at its final width; the height glides.
    EXPECT_EQ(window.window()->size(), QSize(finalSize.width(), pendingSize.height()));
    glides[0]->setCurrentTime(90);
    EXPECT_EQ(window.window()->height(),
              int(std::lround(pendingSize.height() + (finalSize.height() - pendingSize.height()) * 0.5)));
    EXPECT_EQ(window.window()->y(), before.y());  // the top edge stays
    glides[0]->setCurrentTime(180);
    fades[0]->setCurrentTime(280);
    EXPECT_EQ(window.window()->size(), finalSize);
    EXPECT_EQ(window.window()->geometry().top(), before.top());
    EXPECT_DOUBLE_EQ(window.imageView()->alphaValue(), 1.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A later image replaces the first without a fade; its new size glides again.
    window.apply(square, std::nullopt, false);
    EXPECT_TRUE(window.imageView()->findChildren<QVariantAnimation*>().isEmpty());
    EXPECT_DOUBLE_EQ(window.imageView()->alphaValue(), 1.0);
    ASSERT_EQ(window.findChildren<QVariantAnimation*>().size(), 1);

    // A window never shown takes its size at once.
    ImageToastController hidden(ImageToastRecords::makeImageToastPlaceholder(std::nullopt), std::nullopt, std::nullopt,
                                session, true);
    hidden.apply(wide, std::nullopt, false);
    EXPECT_TRUE(hidden.findChildren<QVariantAnimation*>().isEmpty());
    EXPECT_EQ(hidden.window()->size(), finalSize);
    UiAnimations::setEnabled(false);
}
