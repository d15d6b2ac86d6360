#include "actions/RemoteResourceNaming.h"

#include <QDir>
#include <QRegularExpression>

#include "input/model/SelectionFileDetection.h"

namespace {
bool isHttp(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

std::optional<QString> percentDecoded(const QString& text)
{
    const QByteArray decoded = QByteArray::fromPercentEncoding(text.toUtf8());
    QString result = QString::fromUtf8(decoded);
    if (result.contains(QChar::ReplacementCharacter) && !text.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    return result;
}

QString lastPathComponent(const QUrl& url)
{
    QString path = url.path(QUrl::FullyEncoded);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    const QString last = path.section(QLatin1Char('/'), -1);
    return last;
}

// The name's extension by the usual rule: after the last dot, when the dot is not the first
// character and something follows it.
std::optional<std::pair<QString, QString>> splitExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1) return std::nullopt;
    return std::make_pair(name.left(dot), name.mid(dot + 1));
}
}  // namespace

std::optional<QString> contentDispositionFileName(const std::optional<QByteArray>& headerValue)
{
    if (!headerValue) return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral(R"re(filename\*?=(?:UTF-8''|")?([^";]+)"?)re"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(QString::fromUtf8(*headerValue));
    if (!match.hasMatch()) return std::nullopt;
    return percentDecoded(match.captured(1));
}

std::optional<QString> fileExtensionForMIMEType(const std::optional<QString>& mimeType)
{
    if (!mimeType) return std::nullopt;
    static const QHash<QString, QString> table{
        {QStringLiteral("text/html"), QStringLiteral("html")},
        {QStringLiteral("text/plain"), QStringLiteral("txt")},
        {QStringLiteral("application/json"), QStringLiteral("json")},
        {QStringLiteral("application/pdf"), QStringLiteral("pdf")},
        {QStringLiteral("application/zip"), QStringLiteral("zip")},
        {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("image/jpg"), QStringLiteral("jpg")},
        {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/tiff"), QStringLiteral("tiff")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},
        {QStringLiteral("image/heic"), QStringLiteral("heic")},
        {QStringLiteral("image/heif"), QStringLiteral("heif")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")},
        {QStringLiteral("image/bmp"), QStringLiteral("bmp")},
        {QStringLiteral("image/x-ms-bmp"), QStringLiteral("bmp")},
        {QStringLiteral("image/svg+xml"), QStringLiteral("svg")},
    };
    const auto it = table.constFind(*mimeType);
    if (it == table.constEnd()) return std::nullopt;
    return it.value();
}

QString sanitizedFileNameComponent(const QString& string, const QString& fallback)
{
    QStringList pieces;
    QString current;
    for (QChar c : string) {
        if (c.isLetterOrNumber() || c.isMark() || c.isHighSurrogate() || c.isLowSurrogate()) {
            current += c;
        } else if (!current.isEmpty()) {
            pieces << current;
            current.clear();
        }
    }
    if (!current.isEmpty()) pieces << current;
    return pieces.isEmpty() ? fallback : pieces.join(QLatin1Char('-'));
}

QString downloadFileName(const QUrl& sourceURL, const std::optional<QString>& contentDispositionName,
                         const std::optional<QString>& preferredFileName, const std::optional<QString>& mimeType,
                         const QString& dataHashHex)
{
    const std::optional<QString> lastComponent = percentDecoded(lastPathComponent(sourceURL));
    // The response's own suggestion: its Content-Disposition name, else the URL's last name.
    const std::optional<QString> suggested = contentDispositionName ? contentDispositionName : lastComponent;
    QString name = QStringLiteral("remote-resource");
    for (const auto& candidate : {preferredFileName, contentDispositionName, suggested, lastComponent}) {
        if (candidate && !candidate->trimmed().isEmpty()) {
            name = candidate->trimmed();
            break;
        }
    }
    QString base = name;
    QString extension;
    if (const auto split = splitExtension(name)) {
        base = split->first;
        extension = split->second.toLower();
    } else {
        extension = SelectionFileDetection::pathExtension(sourceURL).toLower();
        if (extension.isEmpty()) extension = fileExtensionForMIMEType(mimeType).value_or(QString());
    }
    // The extension goes into the name too: only its alphanumeric runs.
    extension = sanitizedFileNameComponent(extension, QString());
    QString result =
        sanitizedFileNameComponent(base, QStringLiteral("remote-resource")) + QLatin1Char('-') + dataHashHex;
    if (!extension.isEmpty()) result += QLatin1Char('.') + extension;
    return result;
}

QString inferImageFileExtension(const QUrl& url, const std::optional<QString>& mimeType,
                                const QSet<QString>& allowedExtensions, const QString& fallbackExtension)
{
    const QString extension = SelectionFileDetection::pathExtension(url).toLower();
    if (allowedExtensions.contains(extension)) return extension;
    static const QHash<QString, QString> table{
        {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},  {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/tiff"), QStringLiteral("tiff")}, {QStringLiteral("image/gif"), QStringLiteral("gif")},
        {QStringLiteral("image/heic"), QStringLiteral("heic")}, {QStringLiteral("image/heif"), QStringLiteral("heif")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")}, {QStringLiteral("image/bmp"), QStringLiteral("bmp")},
    };
    const QString mapped = table.value(mimeType.value_or(QString()).toLower());
    if (!mapped.isEmpty() && allowedExtensions.contains(mapped)) return mapped;
    return fallbackExtension;
}

QString remoteResourceBaseName(const QUrl& url)
{
    QString last = percentDecoded(lastPathComponent(url)).value_or(QString());
    if (last == QLatin1String("/")) last.clear();
    if (const auto split = splitExtension(last)) last = split->first;
    if (last.isEmpty()) last = url.host().isEmpty() ? QStringLiteral("remote-selection") : url.host();
    return sanitizedFileNameComponent(last, QStringLiteral("remote-selection"));
}

QList<QUrl> remoteDownloadURLs(const QString& text, const QList<QUrl>& explicitRemoteURLs)
{
    QList<QUrl> result;
    QSet<QString> seen;
    for (const QUrl& url : explicitRemoteURLs + SelectionFileDetection::detectRemoteURLs(text, true)) {
        if (!isHttp(url)) continue;
        const QString absolute = url.toString(QUrl::FullyEncoded);
        if (seen.contains(absolute)) continue;
        seen.insert(absolute);
        result << url;
    }
    return result;
}

QList<QUrl> uniqueStandardizedFileURLs(const QList<QUrl>& urls)
{
    QList<QUrl> result;
    QSet<QString> seen;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (seen.contains(path)) continue;
        seen.insert(path);
        result << QUrl::fromLocalFile(path);
    }
    return result;
}

QString joinedAbsoluteURLText(const QList<QUrl>& first, const QList<QUrl>& second)
{
    QStringList lines;
    for (const QUrl& url : first + second) lines << url.toString(QUrl::FullyEncoded);
    return lines.join(QLatin1Char('\n'));
}

void StableDataHasher::add(const QByteArray& bytes)
{
    for (char byte : bytes) {
        m_state ^= quint8(byte);
        m_state *= 0x100000001b3ULL;
    }
}

QString StableDataHasher::hex() const
{
    return QStringLiteral("%1").arg(m_state, 16, 16, QLatin1Char('0'));
}
