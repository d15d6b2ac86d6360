#include "feedback/ImageToastSession.h"

#include "feedback/FeedbackStrings.h"
#include "foundation/Localization.h"
#include "ui/Appearance.h"

#include <QHash>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ImageToastRecords {

QList<std::pair<QString, QString>> footerPairs(const std::optional<QString>& posterFooterText)
{
    QList<std::pair<QString, QString>> pairs;
    if (!posterFooterText) return pairs;
    static const QRegularExpression newlines(QStringLiteral("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    QStringList lines;
    for (const QString& raw : posterFooterText->split(newlines)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.toLower().startsWith(QLatin1String("made with "))) continue;
        lines << line;
    }
    for (int i = 0; i + 1 < lines.size(); i += 2) pairs.append({lines[i], lines[i + 1]});
    return pairs;
}

QList<ImageToastMetadataChip> metadataChips(const std::optional<QString>& posterFooterText)
{
    installFeedbackStrings();
    QHash<QString, QString> byLabel;
    for (const auto& [label, value] : footerPairs(posterFooterText)) byLabel.insert(label.toLower(), value);
    struct Row {
        QStringList aliases;
        const char* key;
    };
    const Row rows[] = {{{"model", "model name"}, "ImageToast_Model"},
                        {{"ratio", "aspect", "aspect ratio"}, "ImageToast_Ratio"},
                        {{"quality", "size"}, "ImageToast_Quality"}};
    QList<ImageToastMetadataChip> chips;
    for (const Row& row : rows)
        for (const QString& alias : row.aliases) {
            auto it = byLabel.constFind(alias);
            if (it != byLabel.constEnd() && !it->trimmed().isEmpty()) {
                chips << ImageToastMetadataChip{localized(row.key), *it};
                break;
            }
        }
    return chips;
}

std::optional<QString> normalizedPromptText(const std::optional<QString>& text)
{
    if (!text) return std::nullopt;
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString s = text->trimmed();
    s.replace(spaces, QStringLiteral(" "));
    s = s.trimmed();
    if (s.isEmpty()) return std::nullopt;
    return s;
}

QSizeF fitSize(QSizeF size, double maximumWidth, double maximumHeight)
{
    const double w = std::max(size.width(), 1.0), h = std::max(size.height(), 1.0);
    const double scale = std::min(maximumHeight / h, maximumWidth / w);
    if (scale > 1) return {w, h};
    return {std::max(w * scale, 1.0), std::max(h * scale, 1.0)};
}

QSize placeholderSize(const std::optional<QSizeF>& preferred)
{
    if (!preferred || preferred->width() <= 1 || preferred->height() <= 1) return {720, 520};
    const double longer = std::max(preferred->width(), preferred->height());
    const double scale = longer < 520 ? 520 / longer : std::min(1.0, 720 / longer);
    auto side = [scale](double v) { return std::max(1, int(std::round(v * scale))); };
    return {side(preferred->width()), side(preferred->height())};
}

QImage makeImageToastPlaceholder(const std::optional<QSizeF>& preferred)
{
    QImage image(placeholderSize(preferred), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(image.rect(), SystemColors::withAlpha(AppearanceManager::accentColor(), 0.055));
    return image;
}

}  // namespace ImageToastRecords
