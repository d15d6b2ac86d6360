#include "access/PasteboardResourceExtractor.h"

#include "access/PrivateTemporaryFolder.h"
#include "foundation/PropertyList.h"
#include "input/model/SelectionFileDetection.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace PasteboardResourceExtractor {

namespace {

QString trimmed(const QString& s)
{
    return s.trimmed();
}

bool hasSpaceOrControl(const QString& s)
{
    for (QChar c : s)
        if (c.isSpace() || c.category() == QChar::Other_Control) return true;
    return false;
}

QString pathExtensionLower(const QUrl& url)
{
    return SelectionFileDetection::pathExtension(url).toLower();
}

QUrl standardizedFileURL(const QUrl& url)
{
    return QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
}

struct Accumulator {
    QList<QUrl> local;
    QList<QUrl> remote;
    bool didMaterializeData = false;
};

void collectURLTypeReferences(const PasteboardItem& item, bool acceptsAny, Accumulator& acc)
{
    std::optional<QString> string = item.stringForType(PasteboardType::url);
    if (!string) return;
    const QString text = trimmed(*string);
    std::optional<QUrl> url = resolveReferenceURL(text);
    if (!url) {
        acc.remote << SelectionFileDetection::detectRemoteURLs(text, !acceptsAny);
    } else if (url->isLocalFile()) {
        acc.local << standardizedFileURL(*url);
    } else if (isRemoteURL(*url)) {
        if (acceptsAny || SelectionFileDetection::isRemoteFileURL(*url)) acc.remote << *url;
    }
}

std::optional<QUrl> materializeDataURL(const QString& value)
{
    const QString text = trimmed(decodeHTMLEntities(value));
    if (!text.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return std::nullopt;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0) return std::nullopt;
    const QString header = text.left(comma).toLower();
    std::optional<QString> extension = fileExtensionForDataURLHeader(header);
    if (!extension) return std::nullopt;
    const QString payload = text.mid(comma + 1);
    QByteArray data;
    if (header.contains(QLatin1String(";base64"))) {
        QByteArray filtered;
        for (QChar c : payload) {
            const char ch = c.toLatin1();
            if (c.unicode() < 128 && (std::isalnum(uchar(ch)) || ch == '+' || ch == '/' || ch == '=')) filtered += ch;
        }
        data = QByteArray::fromBase64(filtered);
    } else {
        const QByteArray utf8 = payload.toUtf8();
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            if (utf8[i] != '%') {
                data += utf8[i];
                continue;
            }
            if (i + 2 >= utf8.size()) return std::nullopt;
            bool ok = false;
            const int byte = utf8.mid(i + 1, 2).toInt(&ok, 16);
            if (!ok) return std::nullopt;
            data += char(byte);
            i += 2;
        }
    }
    if (data.isEmpty()) return std::nullopt;
    return writeTemporaryResource(data, *extension, QStringLiteral("html-selection"));
}

// References in HTML yield only http(s) URLs and data URLs: a copied page may name local
// paths ("/logo.png", "~/.ssh/id_rsa"), which must never become files offered to actions.
void collectHTMLReferences(const PasteboardItem& item, bool acceptsAny, bool structured, Accumulator& acc)
{
    std::optional<QString> html = item.stringForType(PasteboardType::html);
    if (!html || html->isEmpty()) return;
    for (const ResourceReference& reference : extractResourceReferences(*html)) {
        if (!structured) {
            if (std::optional<QUrl> file = materializeDataURL(reference.value)) {
                acc.local << *file;
                acc.didMaterializeData = true;
                continue;
            }
        }
        std::optional<QUrl> url = resolveReferenceURL(reference.value);
        if (!url || !isRemoteURL(*url)) continue;
        if (acceptsAny || reference.attribute == QLatin1String("src") || SelectionFileDetection::isRemoteFileURL(*url))
            acc.remote << *url;
    }
}

std::optional<QUrl> materializeDataBacked(const std::function<std::optional<QByteArray>(const QString&)>& read)
{
    for (const DataBackedType& type : dataBackedTypes()) {
        std::optional<QByteArray> data = read(type.pasteboardType);
        if (data && !data->isEmpty())
            return writeTemporaryResource(*data, type.fileExtension, QStringLiteral("pasteboard-selection"));
    }
    return std::nullopt;
}

// A resource of a web archive: written to a file when it carries data of a known kind, else its
// URL is taken as a reference. An archive is a saved web page and names what the page named, so,
// as with references in HTML, only http(s) URLs are taken: a file URL (file:///etc/passwd as an
// image of the page) never becomes a local file offered to actions.
void collectWebResource(const PropertyList& resource, Accumulator& acc)
{
    std::optional<QUrl> url;
    if (const PropertyList* value = resource.value(QStringLiteral("WebResourceURL")); value && value->isString()) {
        const QUrl parsed(value->toString(), QUrl::StrictMode);
        if (parsed.isValid() && !parsed.isEmpty()) url = parsed;
    }
    std::optional<QString> mimeType;
    if (const PropertyList* value = resource.value(QStringLiteral("WebResourceMIMEType")); value && value->isString())
        mimeType = value->toString();
    const PropertyList* data = resource.value(QStringLiteral("WebResourceData"));
    if (data && data->isData() && !data->toData().isEmpty()) {
        if (std::optional<QString> extension = fileExtensionForWebResource(mimeType, url)) {
            const QString label = webResourceBaseName(url).value_or(QStringLiteral("webarchive-resource"));
            if (std::optional<QUrl> file = writeTemporaryResource(data->toData(), *extension, label)) {
                acc.local << *file;
                acc.didMaterializeData = true;
                return;
            }
        }
    }
    if (url && SelectionFileDetection::isRemoteFileURL(*url)) acc.remote << *url;
}

void collectWebArchiveResources(const PropertyList& archive, Accumulator& acc, int depth)
{
    if (depth > maxSubframeArchiveDepth) return;
    if (const PropertyList* main = archive.value(QStringLiteral("WebMainResource")); main && main->isDictionary())
        collectWebResource(*main, acc);
    if (const PropertyList* subresources = archive.value(QStringLiteral("WebSubresources")))
        for (const PropertyList& resource : subresources->toArray())
            if (resource.isDictionary()) collectWebResource(resource, acc);
    if (const PropertyList* subframes = archive.value(QStringLiteral("WebSubframeArchives")))
        for (const PropertyList& subframe : subframes->toArray())
            if (subframe.isDictionary()) collectWebArchiveResources(subframe, acc, depth + 1);
}

// The web archives of an item, or of the pasteboard as a whole.
void collectWebArchives(const std::function<std::optional<QByteArray>(const QString&)>& read, Accumulator& acc)
{
    for (const QString& type : webArchiveTypes()) {
        const std::optional<QByteArray> data = read(type);
        if (!data || data->isEmpty()) continue;
        const std::optional<PropertyList> archive = PropertyList::read(*data);
        if (archive && archive->isDictionary()) collectWebArchiveResources(*archive, acc, 0);
    }
}

int nonEmptyLineCount(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    int count = 0;
    for (const QString& line : t.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) ++count;
    return count;
}

}  // namespace

bool isRemoteURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

const QList<DataBackedType>& dataBackedTypes()
{
    static const QList<DataBackedType> table{
        {PasteboardType::png, "png"}, {PasteboardType::tiff, "tiff"},   {"public.jpeg", "jpg"},
        {"public.jpg", "jpg"},        {"public.heic", "heic"},          {"public.heif", "heif"},
        {"public.webp", "webp"},      {"org.webmproject.webp", "webp"}, {"com.compuserve.gif", "gif"},
        {"com.microsoft.bmp", "bmp"}, {"com.adobe.pdf", "pdf"}};
    return table;
}

const QStringList& plainTextTypes()
{
    static const QStringList t{PasteboardType::string, "public.utf16-plain-text",
                               "com.apple.traditional-mac-plain-text", "com.trolltech.anymime.text--plain"};
    return t;
}

const QStringList& webArchiveTypes()
{
    static const QStringList t{QStringLiteral("com.apple.webarchive"),
                               QStringLiteral("Apple Web Archive pasteboard type")};
    return t;
}

const QStringList& htmlTypes()
{
    static const QStringList t{PasteboardType::html, "com.trolltech.anymime.text--html"};
    return t;
}

std::optional<QByteArray> dataForType(const QList<PasteboardItem>& items, const QString& type)
{
    for (const PasteboardItem& item : items)
        if (auto data = item.dataForType(type)) return data;
    return std::nullopt;
}

std::optional<QString> stringForType(const QList<PasteboardItem>& items, const QString& type)
{
    for (const PasteboardItem& item : items)
        if (auto s = item.stringForType(type)) return s;
    return std::nullopt;
}

Result extract(Pasteboard& pasteboard, bool acceptsAnyRemoteURL)
{
    return extract(pasteboard.items(), acceptsAnyRemoteURL);
}

Result extract(const QList<PasteboardItem>& items, bool acceptsAny)
{
    Accumulator acc;
    const bool structured = isStructuredTextCopy(items);
    for (const PasteboardItem& item : items) {
        collectURLTypeReferences(item, acceptsAny, acc);
        collectHTMLReferences(item, acceptsAny, structured, acc);
        collectWebArchives([&](const QString& t) { return item.dataForType(t); }, acc);
        if (!structured) {
            if (std::optional<QUrl> file =
                    materializeDataBacked([&](const QString& t) { return item.dataForType(t); })) {
                acc.local << *file;
                acc.didMaterializeData = true;
            }
        }
    }
    collectWebArchives([&](const QString& t) { return dataForType(items, t); }, acc);
    if (!structured && !acc.didMaterializeData) {
        if (std::optional<QUrl> file = materializeDataBacked([&](const QString& t) { return dataForType(items, t); })) {
            acc.local << *file;
            acc.didMaterializeData = true;
        }
    }
    Result result;
    result.localFileURLs = pruneRedundantTIFFs(normalizedLocalFileURLs(acc.local), acc.didMaterializeData);
    result.remoteURLs = uniqueRemoteURLs(acc.remote);
    result.didMaterializeData = acc.didMaterializeData;
    return result;
}

QList<QUrl> uniqueRemoteURLs(const QList<QUrl>& urls)
{
    QList<QUrl> result;
    QSet<QString> seen;
    for (const QUrl& url : urls) {
        if (!isRemoteURL(url)) continue;
        const QString absolute = url.toString(QUrl::FullyEncoded);
        if (seen.contains(absolute)) continue;
        seen.insert(absolute);
        result << url;
    }
    return result;
}

QList<QUrl> normalizedLocalFileURLs(const QList<QUrl>& urls)
{
    QList<QUrl> result;
    QSet<QString> seen;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QUrl standard = standardizedFileURL(url);
        if (seen.contains(standard.toLocalFile())) continue;
        seen.insert(standard.toLocalFile());
        result << standard;
    }
    return result;
}

QStringList distinctStrings(const QList<PasteboardItem>& items, const QStringList& types)
{
    QStringList strings;
    for (const QString& type : types)
        if (auto s = stringForType(items, type)) strings << *s;
    for (const PasteboardItem& item : items)
        for (const QString& type : types)
            if (auto s = item.stringForType(type)) strings << *s;
    strings.removeDuplicates();
    return strings;
}

bool isStructuredTextCopy(const QList<PasteboardItem>& items)
{
    const QStringList plain = distinctStrings(items, plainTextTypes());
    QStringList nonBlank;
    for (const QString& s : plain)
        if (!s.trimmed().isEmpty()) nonBlank << s;
    if (nonBlank.isEmpty()) return false;
    bool hasHTML = false;
    for (const QString& s : distinctStrings(items, htmlTypes()))
        if (!s.isEmpty()) hasHTML = true;
    if (!hasHTML) return false;
    for (const QString& s : plain)
        if (s.contains(QLatin1Char('\t')) || nonEmptyLineCount(s) > 1) return true;
    for (const PasteboardItem& item : items)
        for (const QString& type : item.types) {
            const QString lower = type.toLower();
            if (lower.contains(QLatin1String("spreadsheet")) || lower.contains(QLatin1String("excel")) ||
                lower.contains(QLatin1String("numbers")))
                return true;
        }
    return false;
}

QString decodeHTMLEntities(const QString& text)
{
    if (!text.contains(QLatin1Char('&'))) return text;
    static const QList<QPair<QString, QString>> named{{"&amp;", "&"},  {"&quot;", "\""}, {"&#39;", "'"},
                                                      {"&apos;", "'"}, {"&lt;", "<"},    {"&gt;", ">"}};
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i++];
            continue;
        }
        bool replaced = false;
        for (const auto& [entity, character] : named) {
            if (QStringView(text).mid(i).startsWith(entity)) {
                out += character;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('#')) {
            const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i + 2);
            if (semicolon > i + 2) {
                QString digits = text.mid(i + 2, semicolon - i - 2);
                int base = 10;
                if (digits.startsWith(QLatin1Char('x')) || digits.startsWith(QLatin1Char('X'))) {
                    base = 16;
                    digits = digits.mid(1);
                }
                bool ok = !digits.isEmpty();
                for (QChar c : digits)
                    if (!(base == 10 ? c.isDigit() && c.unicode() < 128
                                     : QStringLiteral("0123456789abcdefABCDEF").contains(c)))
                        ok = false;
                const quint64 value = ok ? digits.toULongLong(&ok, base) : 0;
                if (ok && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                    const char32_t cp = char32_t(value);
                    out += QString::fromUcs4(&cp, 1);
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

QList<ResourceReference> extractResourceReferences(const QString& html)
{
    static const QRegularExpression pattern(QStringLiteral(R"re((src|href)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<ResourceReference> result;
    auto it = pattern.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString value;
        for (int g = 2; g <= 4; ++g)
            if (m.capturedStart(g) >= 0) {
                value = m.captured(g);
                break;
            }
        result << ResourceReference{m.captured(1).toLower(), value};
    }
    return result;
}

std::optional<QUrl> resolveReferenceURL(const QString& string)
{
    const QString text = trimmed(decodeHTMLEntities(string));
    if (text.isEmpty()) return std::nullopt;
    if (auto remote = SelectionFileDetection::remoteURLCandidate(text, false)) return remote;
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        if (hasSpaceOrControl(text)) return std::nullopt;
        return url;
    }
    if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("~/")))
        return SelectionFileDetection::localFileURLFromString(text);
    return std::nullopt;
}

std::optional<QUrl> writeTemporaryResource(const QByteArray& data, const QString& fileExtension, const QString& label)
{
    std::optional<QString> folder = PrivateTemporaryFolder::folder(temporaryFolderName);
    if (!folder) return std::nullopt;
    QStringList pieces;
    QString piece;
    for (char32_t cp : label.toUcs4()) {
        if (QChar::isLetterOrNumber(cp) || QChar::isMark(cp)) {
            piece += QString::fromUcs4(&cp, 1);
        } else if (!piece.isEmpty()) {
            pieces << piece;
            piece.clear();
        }
    }
    if (!piece.isEmpty()) pieces << piece;
    const QString name = pieces.join(QLatin1Char('-')) + QLatin1Char('-') + stableDataHashHex(data) + QLatin1Char('.') +
                         fileExtension.toLower();
    return PrivateTemporaryFolder::writeFile(*folder, name, data);
}

QString stableDataHashHex(const QByteArray& data)
{
    quint64 state = 0x14650fb0739d0383ULL;
    for (char c : data) {
        state ^= quint64(uchar(c));
        state *= 0x100000001b3ULL;
    }
    return QStringLiteral("%1").arg(state, 16, 16, QLatin1Char('0'));
}

std::optional<QString> fileExtensionForMIMEType(const QString& mimeType)
{
    static const QHash<QString, QString> table{
        {"image/png", "png"},
        {"image/jpeg", "jpg"},
        {"image/jpg", "jpg"},
        {"image/tiff", "tiff"},
        {"image/gif", "gif"},
        {"image/heic", "heic"},
        {"image/heif", "heif"},
        {"image/webp", "webp"},
        {"image/bmp", "bmp"},
        {"image/x-ms-bmp", "bmp"},
        {"image/svg+xml", "svg"},
        {"application/pdf", "pdf"},
        {"application/vnd.ms-powerpoint", "ppt"},
        {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
        {"application/msword", "doc"},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
        {"application/vnd.ms-excel", "xls"},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
        {"application/zip", "zip"}};
    auto it = table.constFind(mimeType.trimmed().toLower());
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QString> fileExtensionForDataURLHeader(const QString& header)
{
    static const QList<QPair<QString, QString>> table{{"data:image/png", "png"},   {"data:image/jpeg", "jpg"},
                                                      {"data:image/jpg", "jpg"},   {"data:image/tiff", "tiff"},
                                                      {"data:image/gif", "gif"},   {"data:image/heic", "heic"},
                                                      {"data:image/heif", "heif"}, {"data:image/webp", "webp"},
                                                      {"data:image/bmp", "bmp"},   {"data:application/pdf", "pdf"}};
    const QString lower = header.toLower();
    for (const auto& [prefix, extension] : table)
        if (lower.startsWith(prefix)) return extension;
    return std::nullopt;
}

std::optional<QString> fileExtensionForWebResource(const std::optional<QString>& mimeType,
                                                   const std::optional<QUrl>& url)
{
    if (mimeType)
        if (std::optional<QString> extension = fileExtensionForMIMEType(*mimeType)) return extension;
    if (!url) return std::nullopt;
    static const QStringList known{"png",  "jpg", "jpeg", "tif",   "tiff",    "gif",  "heic", "heif",
                                   "webp", "bmp", "svg",  "pdf",   "ppt",     "pptx", "key",  "doc",
                                   "docx", "xls", "xlsx", "pages", "numbers", "zip"};
    const QString extension = pathExtensionLower(*url);
    if (!known.contains(extension)) return std::nullopt;
    return extension == QLatin1String("jpeg") ? QStringLiteral("jpg") : extension;
}

std::optional<QString> webResourceBaseName(const std::optional<QUrl>& url)
{
    if (!url) return std::nullopt;
    QString path = url->path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && dot < name.size() - 1) name.truncate(dot);
    if (name.isEmpty()) return std::nullopt;
    return name;
}

QList<QUrl> pruneRedundantTIFFs(const QList<QUrl>& files, bool didMaterializeData)
{
    if (!didMaterializeData) return files;
    static const QStringList preferred{"png", "jpg", "jpeg", "gif", "heic", "heif", "webp", "bmp", "svg"};
    static const QStringList tiff{"tif", "tiff"};
    bool hasPreferred = false;
    for (const QUrl& url : files)
        if (preferred.contains(pathExtensionLower(url))) hasPreferred = true;
    if (!hasPreferred) return files;
    QList<QUrl> result;
    for (const QUrl& url : files)
        if (!tiff.contains(pathExtensionLower(url))) result << url;
    return result;
}

}  // namespace PasteboardResourceExtractor
