#include "input/model/SelectionFileDetection.h"

#include <QDir>

#include "foundation/LinkDetector.h"
#include <QRegularExpression>
#include <QSet>

namespace SelectionFileDetection {

namespace {
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isWhitespaceOrNewline(QChar c)
{
    return c.isSpace() || isLineBreak(c);
}

QString trimWhitespace(const QString& s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && isWhitespaceOrNewline(s[begin])) ++begin;
    while (end > begin && isWhitespaceOrNewline(s[end - 1])) --end;
    return s.mid(begin, end - begin);
}

QString trimChars(const QString& s, const QString& chars)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && chars.contains(s[begin])) ++begin;
    while (end > begin && chars.contains(s[end - 1])) --end;
    return s.mid(begin, end - begin);
}

bool containsSpaceOrControl(const QString& s)
{
    for (QChar c : s) {
        if (isWhitespaceOrNewline(c) || c.category() == QChar::Other_Control) return true;
    }
    return false;
}

QString lastPathComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

QString extensionOf(const QString& component)
{
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == component.size() - 1) return QString();
    return component.mid(dot + 1);
}

std::optional<SelectedFileContext> contextForFileURL(const QUrl& url)
{
    if (!url.isLocalFile()) return std::nullopt;
    const QString path = QDir::cleanPath(url.toLocalFile());
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/'))) return std::nullopt;
    const QUrl standardized = QUrl::fromLocalFile(path);
    if (!standardized.isLocalFile()) return std::nullopt;
    SelectedFileContext context;
    context.path = path;
    context.fileURL = QString::fromUtf8(standardized.toEncoded());
    context.fileName = lastPathComponent(path);
    context.fileExtension = extensionOf(context.fileName).toLower();
    return context;
}

QStringList splitAtWhitespace(const QString& text)
{
    QStringList pieces;
    QString current;
    for (QChar c : text) {
        if (isWhitespaceOrNewline(c)) {
            if (!current.isEmpty()) pieces << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) pieces << current;
    return pieces;
}
}  // namespace

QString pathExtension(const QUrl& url)
{
    return extensionOf(lastPathComponent(url.path()));
}

bool isRemoteFileURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    return !trimWhitespace(pathExtension(url)).isEmpty();
}

std::optional<QUrl> remoteURLCandidate(const QString& string, bool fileOnly)
{
    const QString trimmed = trimChars(trimWhitespace(string), QStringLiteral("\"'<>"));
    if (trimmed.isEmpty() || containsSpaceOrControl(trimmed)) return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    if (fileOnly && !isRemoteFileURL(url)) return std::nullopt;
    return url;
}

QList<QUrl> detectRemoteURLs(const QString& text, bool fileOnly)
{
    const QString trimmed = trimWhitespace(text);
    if (trimmed.isEmpty()) return {};
    QList<QUrl> found;
    for (const QString& piece : splitAtWhitespace(trimmed)) {
        if (auto url = remoteURLCandidate(piece, fileOnly)) found << *url;
    }
    // Links inside running text ("see (https://example.com/a.pdf).", "example.org/a.pdf").
    for (const LinkDetector::Match& match : LinkDetector::links(trimmed)) {
        const QString matched = trimmed.mid(match.start, match.length);
        if (matched.isEmpty() || containsSpaceOrControl(matched)) continue;
        std::optional<QUrl> url = match.url;
        if (!url->isValid()) url = remoteURLCandidate(matched, false);
        if (!url) continue;
        const QString scheme = url->scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) continue;
        if (fileOnly && trimWhitespace(pathExtension(*url)).isEmpty()) continue;
        found << *url;
    }
    QList<QUrl> result;
    QSet<QString> seen;
    for (const QUrl& url : found) {
        const QString absolute = url.toString(QUrl::FullyEncoded);
        if (seen.contains(absolute)) continue;
        seen.insert(absolute);
        result << url;
    }
    return result;
}

QList<SelectedRemoteFileContext> filterRemoteResourceURLs(const QList<QUrl>& urls)
{
    QList<SelectedRemoteFileContext> result;
    QSet<QString> seen;
    for (const QUrl& url : urls) {
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) continue;
        const QString extension = trimWhitespace(pathExtension(url));
        if (extension.isEmpty()) continue;
        SelectedRemoteFileContext context;
        context.url = url.toString(QUrl::FullyEncoded);
        const QString last = lastPathComponent(url.path());
        context.fileName = !last.isEmpty() && last != QLatin1String("/") ? last
                           : !url.host().isEmpty()                       ? url.host()
                                                                         : context.url;
        context.fileExtension = pathExtension(url).toLower();
        if (seen.contains(context.url)) continue;
        seen.insert(context.url);
        result << context;
    }
    return result;
}

QStringList fileCandidateTokens(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isLineBreak(c)) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            if (!current.isEmpty()) lines << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) lines << current;

    static const QRegularExpression separators(QStringLiteral("[,;\\x{FF0C}\\x{FF1B}\\t]"));
    QStringList tokens;
    for (const QString& line : lines) {
        QStringList pieces = line.split(separators);
        if (pieces.size() < 2) pieces = QStringList{line};
        for (const QString& piece : pieces) {
            const QString token = trimChars(trimWhitespace(piece), QStringLiteral("\"'"));
            if (!token.isEmpty()) tokens << token;
        }
    }
    return tokens;
}

std::optional<QUrl> localFileURLFromString(const QString& string)
{
    QString trimmed = trimChars(trimWhitespace(string), QStringLiteral("\"'"));
    if (trimmed.isEmpty()) return std::nullopt;
    if (trimmed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(trimmed);
        if (url.isValid() && url.isLocalFile()) return QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
    }
    if (trimmed == QLatin1String("~") || trimmed.startsWith(QLatin1String("~/")))
        trimmed = QDir::homePath() + trimmed.mid(1);
    if (trimmed.startsWith(QLatin1Char('/'))) return QUrl::fromLocalFile(QDir::cleanPath(trimmed));
    return std::nullopt;
}

QList<SelectedFileContext> detectLocalFileURLs(const QString& text)
{
    if (text.isEmpty() || text.size() > 4096) return {};
    QList<SelectedFileContext> result;
    QSet<QString> seen;
    for (const QString& token : fileCandidateTokens(text)) {
        auto url = localFileURLFromString(token);
        if (!url) continue;
        auto context = contextForFileURL(*url);
        if (!context || seen.contains(context->path)) continue;
        seen.insert(context->path);
        result << *context;
    }
    return result;
}

QList<SelectedFileContext> fileContexts(const QList<QUrl>& urls)
{
    QList<SelectedFileContext> result;
    QSet<QString> seen;
    for (const QUrl& url : urls) {
        auto context = contextForFileURL(url);
        if (!context || seen.contains(context->path)) continue;
        seen.insert(context->path);
        result << *context;
    }
    return result;
}

}  // namespace SelectionFileDetection
