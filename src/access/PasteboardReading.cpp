#include "access/PasteboardReading.h"

#include "access/PasteboardResourceExtractor.h"
#include "foundation/PropertyList.h"
#include "input/model/SelectionFileDetection.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

namespace PasteboardReading {

namespace {
using PasteboardResourceExtractor::distinctStrings;

QString normalizedLineBreaks(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The legacy file-name list: a property list (binary or XML) holding an array of strings.
std::optional<QStringList> stringArrayFromPropertyList(const QByteArray& data)
{
    const std::optional<PropertyList> list = PropertyList::read(data);
    if (!list) return std::nullopt;
    return list->toStringList();
}

bool usable(const QString& s)
{
    const QString t = s.trimmed();
    return !t.isEmpty() && !isGeneratedImageFileName(t);
}
}  // namespace

const QStringList& fileDragPasteboardTypes()
{
    static const QStringList t{PasteboardType::fileURL, PasteboardType::url, PasteboardType::string,
                               PasteboardType::html, legacyFilenamesPasteboardType};
    return t;
}

QList<QUrl> readLocalFileURLs(const QList<PasteboardItem>& items)
{
    QList<QUrl> result;
    QSet<QString> seen;
    auto add = [&](const QUrl& url) {
        if (!url.isValid() || !url.isLocalFile()) return;
        const QUrl standard = QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
        if (!standard.isLocalFile() || seen.contains(standard.toLocalFile())) return;
        seen.insert(standard.toLocalFile());
        result << standard;
    };
    bool carriedFileURLType = false;
    for (const PasteboardItem& item : items) {
        if (!item.hasType(PasteboardType::fileURL)) continue;
        carriedFileURLType = true;
        if (auto s = item.stringForType(PasteboardType::fileURL)) add(QUrl(s->trimmed(), QUrl::StrictMode));
    }
    if (carriedFileURLType) return result;
    if (auto data = PasteboardResourceExtractor::dataForType(items, legacyFilenamesPasteboardType)) {
        if (auto paths = stringArrayFromPropertyList(*data)) {
            for (QString path : *paths) {
                if (path.startsWith(QLatin1Char('~'))) path = QDir::homePath() + path.mid(1);
                add(QUrl::fromLocalFile(path));
            }
        }
    }
    for (const PasteboardItem& item : items)
        if (auto s = item.stringForType(PasteboardType::url)) {
            const QUrl url(s->trimmed(), QUrl::StrictMode);
            if (url.isLocalFile()) add(url);
        }
    return result;
}

std::optional<QString> triggerText(const QList<PasteboardItem>& items)
{
    const std::optional<QString> plain = PasteboardResourceExtractor::stringForType(items, PasteboardType::string);
    if (!PasteboardResourceExtractor::isStructuredTextCopy(items)) return plain;
    for (const QString& s : distinctStrings(items, PasteboardResourceExtractor::plainTextTypes()))
        if (usable(s)) return s;
    for (const QString& html : distinctStrings(items, PasteboardResourceExtractor::htmlTypes()))
        if (auto text = plainTextFromHTML(html); text && usable(*text)) return text;
    if (!plain || isGeneratedImageFileName(*plain)) return std::nullopt;
    return plain;
}

ClipboardEditableTextEvidence editableTextEvidence(const QList<PasteboardItem>& items)
{
    QList<QByteArray> collected;
    if (auto whole = PasteboardResourceExtractor::dataForType(items, chromiumWebCustomDataType)) collected << *whole;
    for (const PasteboardItem& item : items)
        if (auto d = item.dataForType(chromiumWebCustomDataType)) collected << *d;
    const QByteArray utf8 = editorDataMarker.toUtf8();
    QByteArray utf16le, utf16be;
    for (QChar c : editorDataMarker) {
        utf16le += char(c.unicode() & 0xFF);
        utf16le += char(c.unicode() >> 8);
        utf16be += char(c.unicode() >> 8);
        utf16be += char(c.unicode() & 0xFF);
    }
    for (const QByteArray& data : collected) {
        if (data.isEmpty() || data.size() > 1048576) continue;
        if (data.contains(utf8) || data.contains(utf16le) || data.contains(utf16be))
            return ClipboardEditableTextEvidence::chromiumEditorMetadata;
    }
    return ClipboardEditableTextEvidence::none;
}

QString triggerDisplayText(const std::optional<QString>& preferredText, const QList<QUrl>& urls)
{
    if (preferredText && !preferredText->trimmed().isEmpty()) return *preferredText;
    QStringList strings;
    for (const QUrl& url : urls) strings << url.toString(QUrl::FullyEncoded);
    return strings.join(QLatin1Char('\n'));
}

bool isGeneratedImageFileName(const QString& string)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[0-9a-f]{16,}\.(png|jpe?g|tiff?|gif|bmp|webp|heic|heif)$)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList lines;
    for (const QString& line : normalizedLineBreaks(string).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    return lines.size() == 1 && pattern.match(lines.first()).hasMatch();
}

std::optional<QString> plainTextFromHTML(const QString& html)
{
    static const QRegularExpression breaks(QStringLiteral(R"((?i)<\s*(br|/p|/div|/tr)\b[^>]*>)"));
    static const QRegularExpression cells(QStringLiteral(R"((?i)<\s*/\s*(td|th)\b[^>]*>)"));
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    QString text = html;
    text.replace(breaks, QStringLiteral("\n")).replace(cells, QStringLiteral("\t")).replace(tags, QString());
    text = PasteboardResourceExtractor::decodeHTMLEntities(text);
    QStringList lines;
    for (const QString& line : normalizedLineBreaks(text).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines << trimmed;
    }
    if (lines.isEmpty()) return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

QStringList deduplicatePreservingOrder(const QStringList& strings)
{
    QStringList result = strings;
    result.removeDuplicates();
    return result;
}

}  // namespace PasteboardReading
