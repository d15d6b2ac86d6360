#include "clipboard/ClipboardHistoryCombinedPaste.h"

#include "clipboard/ClipboardHistoryItemValues.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace ClipboardHistoryCombinedPaste {

namespace {

QString combinedQuoted(const QString& segment, const QString& specials)
{
    const bool needs = std::any_of(specials.begin(), specials.end(), [&](QChar c) { return segment.contains(c); });
    if (!needs) return segment;
    QString inner = segment;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString combinedCell(QString segment)
{
    segment.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    segment.replace(QLatin1Char('|'), QLatin1String("\\|"));
    segment.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return segment;
}

QString combinedMarkdownRow(const QStringList& cells)
{
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

}  // namespace

QStringList collectPasteableTexts(const QList<ClipboardHistoryItem>& items)
{
    QStringList texts;
    for (const auto& item : items)
        if (const auto text = ClipboardHistoryItemValues::pasteableText(item); text && !text->isEmpty()) texts << *text;
    return texts;
}

QList<QUrl> collectExistingFileURLs(const QList<ClipboardHistoryItem>& items)
{
    QList<QUrl> urls;
    QSet<QString> seen;
    for (const auto& item : items)
        for (const QString& path : item.localFilePaths) {
            const QString standardized = QDir::cleanPath(QUrl::fromLocalFile(path).toLocalFile());
            if (seen.contains(standardized) || !QFileInfo::exists(standardized)) continue;
            seen.insert(standardized);
            urls << QUrl::fromLocalFile(standardized);
        }
    return urls;
}

QStringList combinedPasteFileEntries(const ClipboardHistoryItem& item, ClipboardHistoryMixedCombinedPasteFileMode mode)
{
    QStringList entries;
    for (const QUrl& url : collectExistingFileURLs({item})) {
        if (mode == ClipboardHistoryMixedCombinedPasteFileMode::filePath) {
            entries << url.toLocalFile();
            continue;
        }
        const QString name = QFileInfo(url.toLocalFile()).fileName().trimmed();
        if (!name.isEmpty()) entries << name;
    }
    return entries;
}

QStringList combinedPasteItemSegments(const ClipboardHistoryItem& item, ClipboardHistoryMixedCombinedPasteFileMode mode)
{
    const QStringList entries = combinedPasteFileEntries(item, mode);
    const auto text = ClipboardHistoryItemValues::pasteableText(item);
    const bool hasText = text && !text->isEmpty();
    if (entries.isEmpty()) return hasText ? QStringList{*text} : QStringList{};
    if (item.kind == ClipboardHistoryKind::mixed && hasText) return entries + QStringList{*text};
    return entries;
}

QStringList combinedPasteTextSegments(const QList<ClipboardHistoryItem>& items,
                                      ClipboardHistoryMixedCombinedPasteFileMode mode)
{
    QStringList segments;
    for (const auto& item : items) segments += combinedPasteItemSegments(item, mode);
    return segments;
}

QString joinCombinedPasteSegments(const QStringList& segments, ClipboardHistoryCombinedPasteFormat format)
{
    using Format = ClipboardHistoryCombinedPasteFormat;
    QStringList parts;
    switch (format) {
    case Format::none: return segments.join(QString());
    case Format::newline: return segments.join(QLatin1Char('\n'));
    case Format::comma: return segments.join(QStringLiteral(", "));
    case Format::semicolon: return segments.join(QStringLiteral("; "));
    case Format::bulletList:
        for (const QString& s : segments) parts << QStringLiteral("- ") + s;
        return parts.join(QLatin1Char('\n'));
    case Format::numberedList:
        for (qsizetype k = 0; k < segments.size(); ++k)
            parts << QString::number(k + 1) + QStringLiteral(". ") + segments[k];
        return parts.join(QLatin1Char('\n'));
    case Format::excelRow:
    case Format::excelColumn:
        for (const QString& s : segments) parts << combinedQuoted(s, QStringLiteral("\t\n\""));
        return parts.join(format == Format::excelRow ? QLatin1Char('\t') : QLatin1Char('\n'));
    case Format::csvRow:
        for (const QString& s : segments) parts << combinedQuoted(s, QStringLiteral(",\n\""));
        return parts.join(QLatin1Char(','));
    case Format::markdownRow:
    case Format::markdownTable: {
        for (const QString& s : segments) parts << combinedCell(s);
        if (format == Format::markdownRow) return combinedMarkdownRow(parts);
        QStringList header, separator;
        for (qsizetype k = 0; k < segments.size(); ++k) {
            header << QString::number(k + 1);
            separator << QStringLiteral("---");
        }
        return QStringList{combinedMarkdownRow(header), combinedMarkdownRow(separator), combinedMarkdownRow(parts)}
            .join(QLatin1Char('\n'));
    }
    }
    return segments.join(QString());
}

QList<ClipboardHistoryItem> orderedCombinedPasteItems(const QList<ClipboardHistoryItem>& items, qint64 count,
                                                      ClipboardHistoryCombinedPasteOrder order)
{
    if (count < 1) return {};
    QList<ClipboardHistoryItem> chosen = items.mid(0, qsizetype(std::min<qint64>(count, items.size())));
    if (order == ClipboardHistoryCombinedPasteOrder::forward) std::reverse(chosen.begin(), chosen.end());
    return chosen;
}

QList<QUrl> combinedPasteFileURLs(const QList<ClipboardHistoryItem>& items, qint64 count,
                                  ClipboardHistoryCombinedPasteOrder order)
{
    return collectExistingFileURLs(orderedCombinedPasteItems(items, count, order));
}

std::optional<QString> combinedPasteText(const QList<ClipboardHistoryItem>& items, qint64 count,
                                         ClipboardHistoryCombinedPasteOrder order,
                                         ClipboardHistoryCombinedPasteFormat format)
{
    const QStringList texts = collectPasteableTexts(orderedCombinedPasteItems(items, count, order));
    if (texts.isEmpty()) return std::nullopt;
    return joinCombinedPasteSegments(texts, format);
}

bool canOfferCombinedPaste(const QList<ClipboardHistoryItem>& selection, const ClipboardHistoryItem& clicked)
{
    if (selection.size() < 2) return false;
    const qsizetype files = collectExistingFileURLs(selection).size();
    const qsizetype texts = collectPasteableTexts(selection).size();
    if (files > 0 && texts > 0) return true;
    if (!collectExistingFileURLs({clicked}).isEmpty()) return files >= 2;
    return texts >= 2;
}

}  // namespace ClipboardHistoryCombinedPaste
