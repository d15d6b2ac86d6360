#include "core/BuiltInTransforms.h"

#include "core/ActionError.h"
#include "core/BuiltInNamingStyle.h"
#include "core/JsonTextFormatter.h"
#include "core/UrlText.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <limits>

namespace QuivyxCore::BuiltInTransforms {

namespace {

// Calls fn(start, length) for every grapheme cluster of the text.
template <class F>
void forEachGrapheme(const QString& text, F fn)
{
    if (text.isEmpty()) return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0 || next <= start) break;
        fn(start, next - start);
        start = next;
        if (start >= text.size()) break;
    }
}

char32_t codePointAt(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

QString lastPathComponent(const QUrl& url)
{
    QString path = url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    if (path == QLatin1String("/")) return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Trims the space separators and tabs at both ends.
QString trimSpacesAndTabs(const QString& line)
{
    auto isBlank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isBlank(line.at(begin))) ++begin;
    while (end > begin && isBlank(line.at(end - 1))) --end;
    return line.mid(begin, end - begin);
}

// Length of the first grapheme cluster. Cluster breaks depend only on what comes before them,
// so a break found inside a short prefix is the break of the whole word.
qsizetype firstGraphemeLength(const QString& word)
{
    // Below U+0300 nothing joins a cluster (combining marks begin there).
    if (word.size() < 2 ||
        (word.at(0).unicode() < 0x300 && word.at(1).unicode() < 0x300 && word.at(0) != QLatin1Char('\r')))
        return std::min<qsizetype>(word.size(), 1);
    const QString prefix = word.left(64);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, prefix);
    const qsizetype next = finder.toNextBoundary();
    if (next > 0 && next < prefix.size()) return next;
    if (prefix.size() == word.size()) return word.size();
    QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = whole.toNextBoundary();
    return end > 0 ? end : word.size();
}

QString capitalized(const QString& word)
{
    const qsizetype firstLength = firstGraphemeLength(word);
    return word.left(firstLength).toUpper() + word.mid(firstLength).toLower();
}

bool isAsciiLowerOrDigit(QChar c)
{
    return (c.unicode() >= 'a' && c.unicode() <= 'z') || (c.unicode() >= '0' && c.unicode() <= '9');
}

bool isAsciiUpper(QChar c)
{
    return c.unicode() >= 'A' && c.unicode() <= 'Z';
}

bool isNewlineCharacter(char16_t c)
{
    return c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

qint64 utf8Length(const QString& text)
{
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

bool isBase64Alphabet(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/';
}

// Standard Base64 with "=" padding, nothing outside the alphabet tolerated.
std::optional<QByteArray> strictBase64Decode(const QString& candidate)
{
    if (candidate.isEmpty() || candidate.size() % 4 != 0) return std::nullopt;
    qsizetype padding = 0;
    if (candidate.endsWith(QLatin1String("==")))
        padding = 2;
    else if (candidate.endsWith(QLatin1Char('=')))
        padding = 1;
    for (qsizetype i = 0; i < candidate.size() - padding; ++i) {
        if (!isBase64Alphabet(candidate.at(i))) return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(candidate.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

bool isStrictUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i <= extra) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

bool hasDisallowedControl(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t cp = codePointAt(text, i);
        if (cp > 0xFFFF) ++i;
        if (cp == U'\t' || cp == U'\n' || cp == U'\r') continue;
        const auto category = QChar::category(cp);
        if (category == QChar::Other_Control || category == QChar::Other_Format) return true;
    }
    return false;
}

bool isTrackingParameter(const QString& encodedName)
{
    static const QStringList names{
        QStringLiteral("fbclid"), QStringLiteral("gclid"), QStringLiteral("dclid"),   QStringLiteral("mc_cid"),
        QStringLiteral("mc_eid"), QStringLiteral("ref"),   QStringLiteral("ref_src"), QStringLiteral("igshid"),
    };
    const QString name = QUrl::fromPercentEncoding(encodedName.toUtf8()).toLower();
    return name.startsWith(QLatin1String("utm_")) || names.contains(name);
}

BuiltInTransformResult textResult(const QString& text, QMap<QString, QString> metadata = {})
{
    return BuiltInTransformResult{ActionOutput::text(text), std::move(metadata)};
}

}  // namespace

bool isChineseLocale(const QString& localeIdentifier)
{
    return localeIdentifier.toLower().startsWith(QLatin1String("zh"));
}

QString textContent(const ActionInput& input)
{
    switch (input.kind()) {
    case ActionInputKind::text: return input.textValue();
    case ActionInputKind::url: return UrlText::absoluteString(input.urlValue());
    case ActionInputKind::files: {
        QStringList parts;
        for (const auto& url : input.filesValue()) parts.append(UrlText::absoluteString(url));
        return parts.join(QLatin1Char('\n'));
    }
    case ActionInputKind::image:
        throw ActionError::unsupportedInput({ActionInputKind::text, ActionInputKind::url}, ActionInputKind::image);
    case ActionInputKind::mixed: return textParts(input).join(QLatin1Char('\n'));
    }
    return QString();
}

QStringList textParts(const ActionInput& input)
{
    switch (input.kind()) {
    case ActionInputKind::text: return {input.textValue()};
    case ActionInputKind::url: return {UrlText::absoluteString(input.urlValue())};
    case ActionInputKind::files: {
        QStringList parts;
        for (const auto& url : input.filesValue()) parts.append(lastPathComponent(url));
        return parts;
    }
    case ActionInputKind::image: return {};
    case ActionInputKind::mixed: {
        QStringList parts;
        for (const auto& element : input.mixedValue()) parts += textParts(element);
        return parts;
    }
    }
    return {};
}

QUrl urlOf(const ActionInput& input)
{
    switch (input.kind()) {
    case ActionInputKind::url: return input.urlValue();
    case ActionInputKind::text:
        if (auto url = UrlText::parseURLWithScheme(input.textValue().trimmed())) return *url;
        throw ActionError::invalidInput(QStringLiteral("A complete URL including its scheme is required."));
    default: throw ActionError::unsupportedInput({ActionInputKind::url, ActionInputKind::text}, input.kind());
    }
}

BuiltInTransformResult cleanText(const ActionInput& input, const ExecutionContext&)
{
    QString text = textContent(input);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString result;
    result.reserve(text.size());
    bool previousEmpty = false;
    bool anyKept = false;
    QString line;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        // Runs of tabs and spaces become one space.
        line.clear();
        bool inBlank = false;
        for (qsizetype i = start; i < end; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
                if (!inBlank) line += QLatin1Char(' ');
                inBlank = true;
            } else {
                line += c;
                inBlank = false;
            }
        }
        const QString trimmed = trimSpacesAndTabs(line);
        // A blank line right after a kept blank line is dropped.
        if (!(trimmed.isEmpty() && previousEmpty && anyKept)) {
            if (anyKept) result += QLatin1Char('\n');
            result += trimmed;
            anyKept = true;
            previousEmpty = trimmed.isEmpty();
        }
        start = end + 1;
    }
    return textResult(result.trimmed());
}

BuiltInTransformResult namingStyle(const ActionInput& input, const ExecutionContext& context)
{
    const QString text = textContent(input);
    // A space between a lower-case letter or digit and the upper-case letter after it.
    QString spaced;
    spaced.reserve(text.size() + text.size() / 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        spaced += text.at(i);
        if (i + 1 < text.size() && isAsciiLowerOrDigit(text.at(i)) && isAsciiUpper(text.at(i + 1)))
            spaced += QLatin1Char(' ');
    }
    const auto style = fromString<BuiltInNamingStyle>(context.metadata.value(QStringLiteral("style")))
                           .value_or(BuiltInNamingStyle::camel);
    // Each word is written as soon as it ends; no list of words is built.
    QString result;
    qsizetype wordCount = 0;
    auto addWord = [&](QStringView view) {
        const QString word = view.toString();
        switch (style) {
        case BuiltInNamingStyle::camel: result += wordCount == 0 ? word.toLower() : capitalized(word); break;
        case BuiltInNamingStyle::snake:
        case BuiltInNamingStyle::kebab:
            if (wordCount > 0) result += style == BuiltInNamingStyle::snake ? QLatin1Char('_') : QLatin1Char('-');
            result += word.toLower();
            break;
        case BuiltInNamingStyle::title:
            if (wordCount > 0) result += QLatin1Char(' ');
            result += capitalized(word);
            break;
        }
        ++wordCount;
    };
    qsizetype wordStart = -1;
    forEachGrapheme(spaced, [&](qsizetype start, qsizetype) {
        const bool partOfWord = QChar::isLetterOrNumber(codePointAt(spaced, start));
        if (partOfWord && wordStart < 0) wordStart = start;
        if (!partOfWord && wordStart >= 0) {
            addWord(QStringView(spaced).mid(wordStart, start - wordStart));
            wordStart = -1;
        }
    });
    if (wordStart >= 0) addWord(QStringView(spaced).mid(wordStart));
    if (wordCount == 0) throw ActionError::invalidInput(QStringLiteral("No words were found."));
    return textResult(result, {{QStringLiteral("style"), toString(style)}});
}

BuiltInTransformResult countText(const ActionInput& input, const ExecutionContext& context)
{
    const QString text = textContent(input);
    qint64 characters = 0;
    qint64 words = 0;
    bool inWord = false;
    forEachGrapheme(text, [&](qsizetype start, qsizetype) {
        ++characters;
        const char32_t cp = codePointAt(text, start);
        const bool separator = QChar::isSpace(cp) || QChar::isPunct(cp);
        if (!separator && !inWord) ++words;
        inWord = !separator;
    });
    qint64 lines = 0;
    if (!text.isEmpty()) {
        lines = 1;
        for (QChar c : text) {
            if (isNewlineCharacter(c.unicode())) ++lines;
        }
    }
    const qint64 bytes = utf8Length(text);
    const QString c = QString::number(characters), w = QString::number(words), l = QString::number(lines),
                  b = QString::number(bytes);
    const QString output = isChineseLocale(context.localeIdentifier)
                               ? QStringLiteral("字符：") + c + QStringLiteral("\n词语：") + w +
                                     QStringLiteral("\n行数：") + l + QStringLiteral("\nUTF-8 字节：") + b
                               : QStringLiteral("Characters: ") + c + QStringLiteral("\nWords: ") + w +
                                     QStringLiteral("\nLines: ") + l + QStringLiteral("\nUTF-8 bytes: ") + b;
    return textResult(output, {
                                  {QStringLiteral("characters"), c},
                                  {QStringLiteral("words"), w},
                                  {QStringLiteral("lines"), l},
                                  {QStringLiteral("bytes"), b},
                              });
}

BuiltInTransformResult formatJSON(const ActionInput& input, const ExecutionContext& context)
{
    const QByteArray bytes = textContent(input).toUtf8();
    const bool compact = context.metadata.value(QStringLiteral("compact")) == QLatin1String("true");
    const auto formatted = JsonTextFormatter::format(bytes, !compact);
    if (formatted.error) {
        static const QRegularExpression place(QStringLiteral("character [0-9]+"));
        const auto match = place.match(*formatted.error);
        const QString location = match.hasMatch() ? match.captured(0) : QStringLiteral("the input");
        throw ActionError::invalidInput(QStringLiteral("Invalid JSON near ") + location + QLatin1Char('.'));
    }
    if (!isStrictUtf8(formatted.output))
        throw ActionError::executionFailed(QStringLiteral("The JSON output was not UTF-8."));
    return textResult(QString::fromUtf8(formatted.output),
                      {{QStringLiteral("mode"), compact ? QStringLiteral("compact") : QStringLiteral("pretty")}});
}

BuiltInTransformResult base64(const ActionInput& input, const ExecutionContext&)
{
    const QString text = textContent(input);
    const QString candidate = text.trimmed();
    if (auto decoded = strictBase64Decode(candidate); decoded && isStrictUtf8(*decoded)) {
        const QString decodedText = QString::fromUtf8(*decoded);
        if (!hasDisallowedControl(decodedText))
            return textResult(decodedText, {{QStringLiteral("mode"), QStringLiteral("decode")}});
    }
    return textResult(QString::fromLatin1(text.toUtf8().toBase64()),
                      {{QStringLiteral("mode"), QStringLiteral("encode")}});
}

BuiltInTransformResult cleanURL(const ActionInput& input, const ExecutionContext&)
{
    const QUrl url = urlOf(input);
    if (!url.isValid() || url.isEmpty())
        throw ActionError::invalidInput(QStringLiteral("The URL could not be parsed."));
    // Work on the URL's own text so that every other component stays exactly as written.
    const QString source =
        input.kind() == ActionInputKind::text ? input.textValue().trimmed() : UrlText::absoluteString(url);
    const qsizetype hash = source.indexOf(QLatin1Char('#'));
    const QString beforeFragment = hash < 0 ? source : source.left(hash);
    const QString fragment = hash < 0 ? QString() : source.mid(hash);
    const qsizetype question = beforeFragment.indexOf(QLatin1Char('?'));
    const auto unchanged =
        BuiltInTransformResult{ActionOutput::url(url), {{QStringLiteral("removedTracking"), QStringLiteral("false")}}};
    if (question < 0) return unchanged;

    QStringList kept;
    qsizetype removed = 0;
    for (const auto& item : beforeFragment.mid(question + 1).split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (isTrackingParameter(equals < 0 ? item : item.left(equals)))
            ++removed;
        else
            kept.append(item);
    }
    // Only a URL that lost a tracking item counts as cleaned; it is then rebuilt from its parts.
    if (removed == 0) return unchanged;
    QString rebuilt = beforeFragment.left(question);
    if (!kept.isEmpty()) rebuilt += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    rebuilt += fragment;
    const QUrl cleaned(rebuilt, QUrl::StrictMode);
    if (!cleaned.isValid()) throw ActionError::invalidInput(QStringLiteral("The cleaned URL was invalid."));
    return BuiltInTransformResult{ActionOutput::url(cleaned),
                                  {{QStringLiteral("removedTracking"), QStringLiteral("true")}}};
}

BuiltInTransformResult qrCode(const ActionInput& input, const ExecutionContext&)
{
    const QString text = textContent(input);
    if (text.isEmpty()) throw ActionError::invalidInput(QStringLiteral("QR content is empty."));
    const qint64 bytes = utf8Length(text);
    if (bytes > 2953) throw ActionError::invalidInput(QStringLiteral("QR content is too large."));
    return textResult(text, {{QStringLiteral("presentation"), QStringLiteral("qr")},
                             {QStringLiteral("payloadBytes"), QString::number(bytes)}});
}

BuiltInTransformResult combineCopy(const ActionInput& input, const ExecutionContext&)
{
    QStringList parts;
    for (const auto& part : textParts(input)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty()) parts.append(trimmed);
    }
    if (parts.isEmpty()) throw ActionError::invalidInput(QStringLiteral("There is no content to combine."));
    return textResult(parts.join(QLatin1Char('\n')), {{QStringLiteral("itemCount"), QString::number(parts.size())}});
}

BuiltInTransformResult inspectContent(const ActionInput& input, const ExecutionContext&)
{
    switch (input.kind()) {
    case ActionInputKind::files: {
        qint64 total = 0;
        for (const auto& url : input.filesValue()) {
            if (!url.isLocalFile()) continue;
            const QFileInfo info(url.toLocalFile());
            if (info.exists()) total += info.size();
        }
        return BuiltInTransformResult{ActionOutput::files(input.filesValue()),
                                      {{QStringLiteral("count"), QString::number(input.filesValue().size())},
                                       {QStringLiteral("bytes"), QString::number(total)}}};
    }
    case ActionInputKind::image: {
        const ActionImage& image = input.imageValue();
        return BuiltInTransformResult{
            ActionOutput::image(image),
            {
                {QStringLiteral("type"), image.typeIdentifier},
                {QStringLiteral("bytes"), QString::number(image.data.size())},
                {QStringLiteral("filename"), image.suggestedFilename.value_or(QStringLiteral("image"))},
            }};
    }
    default: throw ActionError::unsupportedInput({ActionInputKind::image, ActionInputKind::files}, input.kind());
    }
}

}  // namespace QuivyxCore::BuiltInTransforms
