#include "feedback/ImageToastPoster.h"

#include "feedback/FeedbackStyle.h"
#include "feedback/FeedbackStrings.h"
#include "foundation/Localization.h"
#include "ui/Appearance.h"
#include "ui/LayerStyle.h"
#include "ui/PosterBitmapCap.h"
#include "ui/SymbolImages.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>

#include <cmath>

namespace ImageToastPoster {

namespace {

const QColor posterInk = QColor(22, 29, 40);
const QColor posterMuted = QColor(75, 86, 102);
const QColor posterGreen = QColor::fromRgbF(0.2, 0.78, 0.42);

QFont posterFont(double size, QFont::Weight weight, double spacing = 0)
{
    QFont f = FeedbackStyle::font(size, weight);
    if (spacing) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

QStringList posterWrapByCharacters(const QString& word, const QFontMetricsF& metrics, double maximumWidth)
{
    QStringList pieces;
    QString piece;
    for (const QChar c : word) {
        if (!piece.isEmpty() && metrics.horizontalAdvance(piece + c) > maximumWidth) {
            pieces << piece;
            piece.clear();
        }
        piece += c;
    }
    if (!piece.isEmpty()) pieces << piece;
    return pieces;
}

// Text drawn with its line box's bottom at Cocoa y (the canvas is H high).
void posterText(QPainter& p, double canvasHeight, double x, double y, const QString& text, const QFont& font,
                const QColor& color)
{
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF metrics(font);
    p.drawText(QPointF(x, canvasHeight - y - metrics.descent()), text);
}

QRectF posterRect(double canvasHeight, double x, double y, double w, double h)
{
    return QRectF(x, canvasHeight - y - h, w, h);
}

void posterGlow(QPainter& p, QPointF centre, double radius, QColor color, double alpha)
{
    QRadialGradient g(centre, radius);
    QColor from = color, to = color;
    from.setAlphaF(alpha);
    to.setAlphaF(0);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), g);
}

// Fills a rounded rectangle over its shadow: the shape's silhouette in black at `shadowAlpha`,
// blurred by `blur` (a gaussian of about blur / 2 deviation) and lifted by `lift` points (the
// poster's space grows upwards).
void posterShadowedRoundRect(QPainter& p, const QRectF& r, double radius, const QColor& fill, double shadowAlpha,
                             double blur, double lift)
{
    int margin = 0;
    const QImage shadow = shadowImage(r.size(), radius, blur, QColor::fromRgbF(0, 0, 0, shadowAlpha), &margin);
    p.drawImage(QPointF(r.x() - margin, r.y() - lift - margin), shadow);
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, fill);
}

}  // namespace

QFont headlineFont()
{
    return posterFont(46, QFont::Bold);
}

QStringList wrapPosterLines(const QString& text, const QFont& font, double maximumWidth)
{
    QStringList lines;
    if (text.isEmpty()) return lines;
    static const QRegularExpression newlines(QStringLiteral("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QFontMetricsF metrics(font);
    for (QString piece : text.split(newlines)) {
        piece.replace(spaces, QStringLiteral(" "));
        piece = piece.trimmed();
        if (piece.isEmpty()) {
            lines << QString();
            continue;
        }
        QString line;
        for (const QString& word : piece.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (metrics.horizontalAdvance(candidate) <= maximumWidth) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) lines << line;
            if (metrics.horizontalAdvance(word) <= maximumWidth) {
                line = word;
            } else {
                QStringList parts = posterWrapByCharacters(word, metrics, maximumWidth);
                line = parts.takeLast();
                lines << parts;
            }
        }
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

Layout measure(const Inputs& inputs)
{
    installFeedbackStrings();
    Layout l;
    const QSizeF imageSize = inputs.image.size();
    const QSizeF f1 = ImageToastRecords::fitSize(imageSize, 1100, 900);
    l.contentWidth = std::min(1180.0, std::max(720.0, std::ceil(f1.width() + 44)));
    l.width = int(std::ceil(l.contentWidth + 296));
    const QString headline = inputs.headline.isEmpty() ? localized("ImageToast_GeneratedWithQuivyx") : inputs.headline;
    l.headlineLines = wrapPosterLines(headline, headlineFont(), l.contentWidth);
    const int n = std::max<int>(1, l.headlineLines.size());
    const double chipBlock = inputs.chips.isEmpty() ? 0 : 96;
    l.panelImageSize = ImageToastRecords::fitSize(imageSize, l.contentWidth - 44, 900);
    l.panelHeight = std::max(360.0, l.panelImageSize.height() + 44);
    l.height = int(std::round(std::max(n * 54.0 + 58 + 34, 168.0) + 296 + l.panelHeight +
                              (chipBlock > 0 ? chipBlock + 28 : 0) + 84 + 28));
    return l;
}

std::optional<QByteArray> render(const Inputs& inputs)
{
    if (inputs.image.isNull()) return std::nullopt;
    const Layout l = measure(inputs);
    if (!PosterBitmapCap::fits(QSize(l.width, l.height))) return std::nullopt;
    const double W = l.width, H = l.height, CW = l.contentWidth;
    QImage canvas(l.width, l.height, QImage::Format_ARGB32);
    if (canvas.isNull()) return std::nullopt;
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor accent = AppearanceManager::accentColor();

        // Paper, at -60 degrees (from the top left down to the bottom right).
        QLinearGradient paper(QPointF(0, 0), QPointF(W * 0.5, H * 0.866));
        paper.setColorAt(0, QColor::fromRgbF(0.992, 0.961, 0.922));
        paper.setColorAt(0.5, QColor::fromRgbF(0.965, 0.937, 0.902));
        paper.setColorAt(1, QColor::fromRgbF(0.926, 0.894, 0.843));
        p.fillRect(canvas.rect(), paper);
        posterGlow(p, QPointF(W - 160, 160), 280, accent, 0.18);
        posterGlow(p, QPointF(180, H - 180), 300, posterGreen, 0.16);

        const QRectF card = posterRect(H, 72, 72, W - 144, H - 144);
        posterShadowedRoundRect(p, card, 44, QColor::fromRgbF(0.965, 0.937, 0.902, 0.93), 0.1, 36, 18);
        QPainterPath cardPath;
        cardPath.addRoundedRect(card, 44, 44);
        p.strokePath(cardPath, QPen(QColor::fromRgbF(0, 0, 0, 0.035), 1));
        posterGlow(p, QPointF(card.right() - 80, card.top() + 80), 220, accent, 0.12);
        posterGlow(p, QPointF(card.left() + 40, card.bottom() - 40), 240, posterGreen, 0.1);

        const double cardMaxY = H - 72;  // Cocoa
        const double X = 72 + 76;
        const double R = W - 72 - 76;

        // Prompt label pill.
        const QFont labelFont = posterFont(18, QFont::Black, 0.6);
        const QString label = localized("ImageToast_PromptLabel");
        const double pillWidth = std::min(std::ceil(QFontMetricsF(labelFont).horizontalAdvance(label) + 38), CW);
        const double pillY = cardMaxY - 76 - 42;
        QPainterPath pill;
        pill.addRoundedRect(posterRect(H, X, pillY, pillWidth, 40), 12, 12);
        p.fillPath(pill, QColor::fromRgbF(0, 0, 0, 0.04));
        const QImage sparkles =
            SymbolImages::image(QStringLiteral("sparkles"), 12, posterMuted, 2.0, SymbolImages::Weight::semibold);
        if (!sparkles.isNull()) p.drawImage(posterRect(H, X + 10, pillY + 20 - 6, 12, 12), sparkles);
        posterText(p, H, X + 10 + 12 + 6, pillY + 10, label, labelFont, posterMuted);

        // Headline.
        double y = pillY - 18;
        for (const QString& line : l.headlineLines) {
            y -= 54;
            posterText(p, H, X, y, line, headlineFont(), posterInk);
        }
        if (l.headlineLines.isEmpty()) y -= 54;

        // Image panel.
        const double PH = l.panelHeight;
        const QRectF panel = posterRect(H, X, y - 34 - PH, CW, PH);
        posterShadowedRoundRect(p, panel, 34, QColor::fromRgbF(1, 1, 1, 0.62), 0.06, 24, 10);
        QPainterPath panelPath;
        panelPath.addRoundedRect(panel, 34, 34);
        p.strokePath(panelPath, QPen(QColor::fromRgbF(0, 0, 0, 0.04), 1));
        const QRectF inner = panel.adjusted(22, 22, -22, -22);
        QPainterPath innerPath;
        innerPath.addRoundedRect(inner, 26, 26);
        p.fillPath(innerPath, QColor::fromRgbF(0, 0, 0, 0.02));
        p.save();
        p.setClipPath(innerPath);
        const QSizeF f2 = l.panelImageSize;
        p.drawImage(
            QRectF(inner.center().x() - f2.width() / 2, inner.center().y() - f2.height() / 2, f2.width(), f2.height()),
            inputs.image);
        p.restore();
        y = y - 34 - PH - 28;

        // Info cards.
        if (!inputs.chips.isEmpty()) {
            const int k = int(inputs.chips.size());
            const double chipWidth = (CW - (k - 1) * 16) / k;
            const QFont titleFont = posterFont(15, QFont::Bold), valueFont = posterFont(22, QFont::Bold);
            for (int i = 0; i < k; ++i) {
                const QRectF q = posterRect(H, X + i * (chipWidth + 16), y - 96, chipWidth, 96);
                QPainterPath cardShape;
                cardShape.addRoundedRect(q, 20, 20);
                p.fillPath(cardShape, QColor::fromRgbF(1, 1, 1, 0.72));
                p.strokePath(cardShape, QPen(QColor::fromRgbF(0, 0, 0, 0.04), 1));
                const double qMinY = y - 96, qMaxY = y;
                posterText(p, H, q.left() + 20, qMaxY - 34, inputs.chips[i].title.toUpper(), titleFont, posterMuted);
                const QStringList values = wrapPosterLines(inputs.chips[i].value, valueFont, chipWidth - 40).mid(0, 2);
                for (int j = 0; j < values.size(); ++j)
                    posterText(p, H, q.left() + 20, qMinY + 18 + (values.size() - 1) * 24 - j * 24, values[j],
                               valueFont, posterInk);
            }
            y -= 96 + 28;
        }

        p.fillRect(posterRect(H, X, y, CW, 1), QColor::fromRgbF(0, 0, 0, 0.06));
        y -= 52;
        posterText(p, H, X, y, localized("ImageToast_GeneratedAt"), posterFont(16, QFont::Bold, 0.4), posterMuted);
        posterText(p, H, X, y - 32, inputs.generatedAt, posterFont(24, QFont::Bold), posterInk);

        const QFont smallFont = posterFont(18, QFont::DemiBold), brandFont = posterFont(28, QFont::Black);
        const QString madeWith = localized("ImageToast_MadeWith");
        posterText(p, H, R - QFontMetricsF(smallFont).horizontalAdvance(madeWith), y - 8, madeWith, smallFont,
                   posterMuted);
        const QString suffixText = localized("ImageToast_BrandSuffix");
        const QString suffix = suffixText.isEmpty() ? QString() : QLatin1Char(' ') + suffixText;
        const double suffixWidth = suffix.isEmpty() ? 0 : QFontMetricsF(smallFont).horizontalAdvance(suffix);
        const QString brand = QStringLiteral("Quivyx");
        const double brandWidth = QFontMetricsF(brandFont).horizontalAdvance(brand);
        posterText(p, H, R - brandWidth - suffixWidth, y - 40, brand, brandFont, accent);
        if (!suffix.isEmpty()) posterText(p, H, R - suffixWidth, y - 36, suffix, smallFont, posterMuted);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!canvas.save(&buffer, "PNG") || png.isEmpty()) return std::nullopt;
    return png;
}

}  // namespace ImageToastPoster
