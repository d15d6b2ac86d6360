#include "clipboard/ClipboardHistoryContentInsight.h"

#include "foundation/Localization.h"
#include "input/model/SelectionFileDetection.h"

#include <QRegularExpression>

namespace {

std::optional<QUrl> insightNormalizedWebURL(const QUrl& url)
{
    if (url.scheme().isEmpty()) {
        const QUrl withScheme(QStringLiteral("https://") + url.toString());
        if (withScheme.isValid()) return withScheme;
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return url;
    return std::nullopt;
}

}  // namespace

QString clipboardHistoryKindDisplayName(ClipboardHistoryKind kind)
{
    switch (kind) {
    case ClipboardHistoryKind::text: return localized("Text");
    case ClipboardHistoryKind::link: return localized("Link");
    case ClipboardHistoryKind::file: return localized("File");
    case ClipboardHistoryKind::remoteFile: return localized("Remote File");
    case ClipboardHistoryKind::image: return localized("Image");
    case ClipboardHistoryKind::pdf: return localized("PDF");
    case ClipboardHistoryKind::richText: return localized("Rich Text");
    case ClipboardHistoryKind::mixed: return localized("Mixed");
    case ClipboardHistoryKind::unknown: return localized("Unknown");
    }
    return localized("Unknown");
}

std::optional<QColor> ClipboardHistoryHexColor::parseHexColor(const QString& text)
{
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
    if (hex.size() == 3) {
        const QChar digits[] = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
        hex = QString(digits, 6);
    }
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    bool ok = false;
    const quint32 value = hex.toUInt(&ok, 16);
    if (!ok || hex.startsWith(QLatin1Char('+')) || hex.startsWith(QLatin1Char('-'))) return std::nullopt;
    if (hex.size() == 6)
        return QColor::fromRgbF(float((value >> 16) & 0xff) / 255.f, float((value >> 8) & 0xff) / 255.f,
                                float(value & 0xff) / 255.f, 1.f);
    return QColor::fromRgbF(float((value >> 24) & 0xff) / 255.f, float((value >> 16) & 0xff) / 255.f,
                            float((value >> 8) & 0xff) / 255.f, float(value & 0xff) / 255.f);
}

std::optional<QUrl> ClipboardHistoryContentInsight::detectWebURL(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    for (const QUrl& url : SelectionFileDetection::detectRemoteURLs(trimmed, false))
        if (auto normalized = insightNormalizedWebURL(url)) return normalized;
    static const QRegularExpression pattern(QStringLiteral("\\bhttps?://[^\\s<>\"']+"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(trimmed);
    if (!match.hasMatch()) return std::nullopt;
    const QUrl url(match.captured(0));
    if (!url.isValid()) return std::nullopt;
    return insightNormalizedWebURL(url);
}

std::optional<double> ClipboardHistoryContentInsight::parseTimestampDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    static const QRegularExpression seconds(QStringLiteral("^[0-9]{10}(?:\\.[0-9]{1,6})?$"));
    static const QRegularExpression milliseconds(QStringLiteral("^[0-9]{13}$"));
    double value = 0;
    if (seconds.match(trimmed).hasMatch())
        value = trimmed.toDouble();
    else if (milliseconds.match(trimmed).hasMatch())
        value = trimmed.toDouble() / 1000.0;
    else
        return std::nullopt;
    if (value < 946684800.0 || value > 4102444800.0) return std::nullopt;
    return value;
}

ClipboardHistoryContentInsight ClipboardHistoryContentInsight::fromItem(const ClipboardHistoryItem& item)
{
    QStringList candidates;
    for (const QString& candidate :
         {item.fullText.value_or(QString()), item.preview, item.remoteURLStrings.join(QLatin1Char('\n'))})
        if (!candidate.isEmpty() && candidate.size() <= 4096) candidates << candidate;
    ClipboardHistoryContentInsight insight;
    for (const QString& candidate : candidates)
        if ((insight.webURL = detectWebURL(candidate))) break;
    QString primary;
    for (const QString& candidate : candidates)
        if (!candidate.trimmed().isEmpty()) {
            primary = candidate;
            break;
        }
    static const QRegularExpression hex(QStringLiteral("#(?:[0-9a-f]{3}|[0-9a-f]{6}|[0-9a-f]{8})\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (const auto match = hex.match(primary); match.hasMatch())
        if (const auto color = ClipboardHistoryHexColor::parseHexColor(match.captured(0)))
            insight.hexColor = ClipboardHistoryHexColor{match.captured(0), *color};
    insight.timestampDate = parseTimestampDate(primary);
    return insight;
}
