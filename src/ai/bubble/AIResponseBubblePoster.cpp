#include "ai/bubble/AIResponseBubblePoster.h"

#include "ai/bubble/AIResponseBubblePalette.h"
#include "ai/bubble/AIResponseBubblePosterWidth.h"
#include "access/PrivateTemporaryFolder.h"
#include "foundation/Localization.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/LayerStyle.h"
#include "ui/PosterBitmapCap.h"
#include "ui/SymbolImages.h"

#include <QBuffer>
#include <QImageWriter>
#include <QFileInfo>
#include <QUuid>
#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <mutex>

namespace {
using Kind = AIResponseBubblePoster::SectionKind;

// The poster's surface: the light card with its border.
class PosterRootView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 28);
        p.fillPath(path, QColor(248, 249, 251));
        p.setPen(QPen(AIResponseBubblePalette::border(Appearance::aqua()), 1));
        p.drawPath(path);
    }
};

// A section card: rounded, light, with a thin border.
class PosterCardView : public QWidget {
public:
    PosterCardView(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18);
        QColor fill =
            m_kind == Kind::prompt ? QColor(245, 248, 252, int(0.96 * 255)) : QColor(255, 255, 255, int(0.94 * 255));
        QColor border = m_kind == Kind::prompt ? AIResponseBubblePalette::at(AIResponseBubblePalette::accent(), 0.08)
                                               : QColor(118, 157, 200, int(0.12 * 255));
        p.fillPath(path, fill);
        p.setPen(QPen(border, 1));
        p.drawPath(path);
    }

private:
    Kind m_kind;
};

// A plain label's wrapped height, as the label itself measures it.
int posterWrappedHeight(const QString& text, const QFont& font, double width)
{
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, int(std::floor(width)), 1 << 24), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                      text)
        .height();
}

int posterLineHeight(double size, QFont::Weight weight)
{
    return QFontMetrics(aiBubbleFont(size, weight)).height();
}

double posterCardHeight(Kind kind, const QString& text, double cardWidth)
{
    double badge = std::max(12, posterLineHeight(10, QFont::DemiBold));
    QFont font = kind == Kind::prompt ? aiBubbleFont(14, QFont::Medium) : aiBubbleFont(15, QFont::Normal);
    return 14 + badge + 8 + posterWrappedHeight(text, font, cardWidth - 36) + 14;
}

QLabel* posterLabel(QWidget* parent, const QString& text, double size, QFont::Weight weight, const QColor& color,
                    bool wraps, double width)
{
    auto* label = new QLabel(text, parent);
    label->setFont(aiBubbleFont(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setWordWrap(wraps);
    label->setTextFormat(Qt::PlainText);
    if (wraps) {
        label->setFixedWidth(int(std::floor(width)));
        label->setFixedHeight(posterWrappedHeight(text, label->font(), width));
    } else {
        label->adjustSize();
        label->setFixedHeight(QFontMetrics(label->font()).height());
    }
    return label;
}

QColor posterBadgeColor(Kind kind)
{
    Appearance light = Appearance::aqua();
    return kind == Kind::prompt ? AIResponseBubblePalette::at(AIResponseBubblePalette::accent(), 0.84)
                                : AIResponseBubblePalette::at(AIResponseBubblePalette::promptText(light), 0.88);
}

// Badge (dot and caption) and the text of one section.
QWidget* makePosterCard(Kind kind, const QString& text, double cardWidth, QWidget* parent)
{
    auto* card = new PosterCardView(kind, parent);
    QColor badge = posterBadgeColor(kind);
    auto* dot = new QLabel(card);
    dot->setTextFormat(Qt::PlainText);
    dot->setPixmap(QPixmap::fromImage(SymbolImages::image(QStringLiteral("circle.fill"), 7, badge)));
    if (dot->pixmap().isNull()) {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(badge);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, 6, 6));
        p.end();
        dot->setPixmap(QPixmap::fromImage(image));
    }
    dot->setGeometry(16, 14 + 2, 8, 8);
    QString caption =
        kind == Kind::prompt
            ? AIResponseBubblePoster::localizedPosterLabel("AIBubble_Poster_PromptLabel", "Question", "提问")
            : AIResponseBubblePoster::localizedPosterLabel("AIBubble_Poster_ResponseLabel", "Answer", "回答");
    QLabel* captionLabel = posterLabel(card, caption, 10, QFont::DemiBold, badge, false, 0);
    captionLabel->move(16 + 8 + 5, 14);
    double badgeHeight = std::max(12, captionLabel->height());
    Appearance light = Appearance::aqua();
    QLabel* body = kind == Kind::prompt
                       ? posterLabel(card, text, 14, QFont::Medium, AIResponseBubblePalette::promptText(light), true,
                                     cardWidth - 36)
                       : posterLabel(card, text, 15, QFont::Normal, AIResponseBubblePalette::primaryText(light), true,
                                     cardWidth - 36);
    body->move(16, int(14 + badgeHeight + 8));
    card->setFixedSize(int(cardWidth), int(14 + badgeHeight + 8 + body->height() + 14));
    return card;
}
}  // namespace

namespace AIResponseBubblePoster {

void registerEnglish()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Localization::addEnglish({
            {"AIBubble_Poster_GeneratedAt", "GENERATED AT"},
            {"AIBubble_Poster_MadeWith_Prefix", "Made with"},
            {"AIBubble_Poster_Brand", "Quivyx"},
            {"AIBubble_Poster_MadeWith_Suffix", "AI"},
            {"AIBubble_Error_PosterPreview", "The poster could not be made."},
            {"AIBubble_Error_PosterPrepare", "The poster could not be prepared."},
            {"AIBubble_Error_PosterGeneric", "The poster could not be shared: %1"},
            {"AIBubble_Error_PosterNotReadable", "The shared poster file cannot be read."},
            {"ImageToast_Error_SavePosterFailed", "Failed to save the poster: %1"},
        });
    });
}

QString localizedPosterLabel(const char* key, const QString& english, const QString& chinese)
{
    QString translated = localized(key);
    if (translated != QLatin1String(key)) return translated;
    QStringList languages = QLocale().uiLanguages();
    QString first = languages.isEmpty() ? QString() : languages.first().toLower();
    return first.startsWith(QLatin1String("zh")) ? chinese : english;
}

std::unique_ptr<QWidget> makePosterView(const AIResponseBubblePosterContent& content, double width)
{
    registerEnglish();
    auto root = std::make_unique<PosterRootView>();
    root->setAttribute(Qt::WA_DontShowOnScreen);
    AppearanceManager::setAppearance(root.get(), Appearance::aqua());
    const Appearance light = Appearance::aqua();
    const double inner = width - 56;
    double y = 24;

    auto* avatar = new QWidget(root.get());
    avatar->setGeometry(28, int(y), 34, 34);
    avatar->setAutoFillBackground(true);
    QPalette avatarPalette;
    avatarPalette.setColor(QPalette::Window, AIResponseBubblePalette::at(AIResponseBubblePalette::accent(), 0.1));
    avatar->setPalette(avatarPalette);
    auto* sparkles = new QLabel(avatar);
    sparkles->setTextFormat(Qt::PlainText);
    sparkles->setPixmap(QPixmap::fromImage(SymbolImages::image(
        QStringLiteral("sparkles"), 15, AIResponseBubblePalette::at(AIResponseBubblePalette::accent(), 0.8))));
    sparkles->setGeometry(9, 9, 16, 16);
    QLabel* title = posterLabel(root.get(), content.title, 14, QFont::DemiBold,
                                AIResponseBubblePalette::primaryText(light), false, 0);
    title->setMaximumWidth(int(inner - 44));
    title->move(28 + 34 + 10, int(y + (34 - title->height()) / 2));
    y += 34 + 14;

    if (auto system = content.systemPrompt.trimmed(); !system.isEmpty()) {
        QLabel* line = posterLabel(root.get(), system, 10, QFont::DemiBold,
                                   AIResponseBubblePalette::secondaryText(light), true, width - 60);
        line->move(28, int(y));
        y += line->height() + 12;
    }
    if (auto prompt = content.userPrompt.trimmed(); !prompt.isEmpty()) {
        QWidget* card = makePosterCard(Kind::prompt, prompt, width - 60, root.get());
        card->move(28, int(y));
        y += card->height() + 14;
    }
    if (auto answer = content.responseText.trimmed(); !answer.isEmpty()) {
        QWidget* card = makePosterCard(Kind::response, answer, width - 60, root.get());
        card->move(28, int(y));
        y += card->height() + 20;
    }

    QLabel* generated = posterLabel(root.get(), localized("AIBubble_Poster_GeneratedAt"), 8, QFont::DemiBold,
                                    AIResponseBubblePalette::secondaryText(light), false, 0);
    QLabel* stamp = posterLabel(root.get(), content.timestamp, 12, QFont::Medium,
                                AIResponseBubblePalette::primaryText(light), false, 0);
    QLabel* prefix = posterLabel(root.get(), localized("AIBubble_Poster_MadeWith_Prefix"), 10, QFont::Medium,
                                 AIResponseBubblePalette::secondaryText(light), false, 0);
    QLabel* brand = posterLabel(root.get(), localized("AIBubble_Poster_Brand"), 14, QFont::DemiBold,
                                AIResponseBubblePalette::at(AIResponseBubblePalette::accent(), 0.84), false, 0);
    QLabel* suffix = posterLabel(root.get(), localized("AIBubble_Poster_MadeWith_Suffix"), 10, QFont::Medium,
                                 AIResponseBubblePalette::secondaryText(light), false, 0);
    double meta = generated->height() + 3 + stamp->height();
    double footer = std::max(meta, double(brand->height()));
    generated->move(28, int(y + footer - meta));
    stamp->move(28, int(y + footer - stamp->height()));
    double x = width - 28 - suffix->width();
    suffix->move(int(x), int(y + footer - brand->height() + (brand->height() - suffix->height()) / 2));
    x -= 4 + brand->width();
    brand->move(int(x), int(y + footer - brand->height()));
    x -= 4 + prefix->width();
    prefix->move(int(x), int(y + footer - brand->height() + (brand->height() - prefix->height()) / 2));
    y += footer + 16;

    root->resize(int(std::round(width)), int(std::ceil(std::max(y, 280.0))));
    return root;
}

double posterHeight(const AIResponseBubblePosterContent& content, double width)
{
    registerEnglish();
    double y = 24 + 34 + 14;
    if (auto system = content.systemPrompt.trimmed(); !system.isEmpty())
        y += posterWrappedHeight(system, aiBubbleFont(10, QFont::DemiBold), width - 60) + 12;
    if (auto prompt = content.userPrompt.trimmed(); !prompt.isEmpty())
        y += posterCardHeight(Kind::prompt, prompt, width - 60) + 14;
    if (auto answer = content.responseText.trimmed(); !answer.isEmpty())
        y += posterCardHeight(Kind::response, answer, width - 60) + 20;
    double meta = posterLineHeight(8, QFont::DemiBold) + 3 + posterLineHeight(12, QFont::Medium);
    y += std::max(meta, double(posterLineHeight(14, QFont::DemiBold))) + 16;
    return std::ceil(std::max(y, 280.0));
}

std::unique_ptr<QWidget> makeFittedPosterView(const AIResponseBubblePosterContent& content, const Screen& screen)
{
    double w = std::max(content.baseWidth, 380.0);
    double limit = std::max(screen.frame.height(), 220.0);
    // Trial widths are measured, not built: only the chosen poster becomes views.
    if (posterHeight(content, w) <= limit) return makePosterView(content, w);
    std::vector<double> steps =
        AIResponseBubblePosterWidth::widthSteps(w, std::max(w, std::max(screen.visibleFrame.width() - 120, 620.0)));
    double chosen = steps.back();
    for (size_t i = 1; i < steps.size(); ++i) {
        if (posterHeight(content, steps[i]) <= limit) {
            chosen = steps[i];
            break;
        }
    }
    return makePosterView(content, chosen);
}

std::unique_ptr<QWidget> makePreviewPosterView(const AIResponseBubblePosterContent& content, const Screen& screen)
{
    double width = std::min(std::max(screen.visibleFrame.width() - 48, 380.0), std::max(content.baseWidth, 380.0));
    return makePosterView(content, width);
}

std::optional<QByteArray> posterPNGData(QWidget* view, double radius, double pixelRatio)
{
    if (!view) return std::nullopt;
    QSize size = view->size();
    if (size.isEmpty()) return std::nullopt;
    double ratio = std::max(pixelRatio, 1.0);
    QSize pixels(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
    if (!PosterBitmapCap::fits(pixels)) return std::nullopt;
    QImage source(pixels, QImage::Format_ARGB32_Premultiplied);
    if (source.isNull()) return std::nullopt;
    source.setDevicePixelRatio(ratio);
    source.fill(Qt::transparent);
    view->render(&source, QPoint(), QRegion(), QWidget::DrawChildren);
    {
        // Only the four corners lie outside the rounded card: clear what is outside the arcs.
        QPainter p(&source);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        QPainterPath outside;
        outside.addRect(QRectF(0, 0, size.width(), size.height()));
        QPainterPath card;
        card.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
        outside = outside.subtracted(card);
        p.fillPath(outside, Qt::black);
    }
    const QImage& rounded = source;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A light deflate: the poster is mostly flat colour, so the file stays small while encoding
    // takes a fraction of the default level's time.
    QImageWriter writer(&buffer, "PNG");
    writer.setQuality(80);
    if (!writer.write(rounded)) return std::nullopt;
    return bytes;
}
}  // namespace AIResponseBubblePoster

namespace AIResponseBubblePoster {
std::optional<QString> writeSharedPosterFile(const QByteArray& png, QString* error)
{
    std::optional<QString> folder = PrivateTemporaryFolder::folder(QStringLiteral("ai-posters"));
    if (!folder) {
        if (error) *error = QStringLiteral("No private folder for posters.");
        return std::nullopt;
    }
    const QString name = QStringLiteral("quivyx-ai-response-poster-%1.png")
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    std::optional<QUrl> url = PrivateTemporaryFolder::writeFile(*folder, name, png);
    if (!url) {
        if (error) *error = QStringLiteral("The poster could not be written.");
        return std::nullopt;
    }
    return url->toLocalFile();
}

QMenu* showShareMenu(QWidget* anchor, const QString& path, const QByteArray& png)
{
    auto* menu = new QMenu(anchor);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu->addAction(localized("Copy Image")), &QAction::triggered, menu, [png] {
        if (Pasteboard* pasteboard = Platform::current().pasteboard) {
            pasteboard->clearContents();
            pasteboard->setData(png, QStringLiteral("image/png"));
        }
    });
    QObject::connect(menu->addAction(localized("Open")), &QAction::triggered, menu, [path] {
        if (Workspace* workspace = Platform::current().workspace) workspace->openURL(QUrl::fromLocalFile(path));
    });
    QObject::connect(menu->addAction(localized("Show in Folder")), &QAction::triggered, menu, [path] {
        if (Workspace* workspace = Platform::current().workspace)
            workspace->activateFileViewerSelecting({QUrl::fromLocalFile(path)});
    });
    if (anchor) menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
    return menu;
}
}  // namespace AIResponseBubblePoster
