#include "clipboard/ClipboardHistorySearch.h"

#include "clipboard/ClipboardHistoryContentInsight.h"
#include "clipboard/ClipboardHistoryDatabase.h"

#include <QFileInfo>
#include <QHash>
#include <QTextBoundaryFinder>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// Walks a text by Unicode scalar values.
class SearchScalars {
public:
    explicit SearchScalars(QStringView text) : m_text(text) {}
    bool hasNext() const { return m_position < m_text.size(); }
    char32_t next()
    {
        const QChar first = m_text[m_position++];
        if (first.isHighSurrogate() && m_position < m_text.size() && m_text[m_position].isLowSurrogate())
            return QChar::surrogateToUcs4(first, m_text[m_position++]);
        return first.unicode();
    }

private:
    QStringView m_text;
    qsizetype m_position = 0;
};

bool searchIsSeparatorScalar(char32_t c)
{
    return QChar::isSpace(c) || c == U',' || c == U'\uFF0C' || c == U';' || c == U'\uFF1B' || c == U'|' ||
           c == U'\u2028' || c == U'\u2029' || c == U'\u0085';
}

bool searchIsSeparatorCharacter(QStringView character)
{
    SearchScalars it(character);
    while (it.hasNext())
        if (!searchIsSeparatorScalar(it.next())) return false;
    return true;
}

// ICU transliterators are not thread-safe: one per thread.
QString searchTransliterateToLatin(const QString& text)
{
    thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance(icu::UnicodeString("Any-Latin"), UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    if (!transliterator) return QString();
    icu::UnicodeString buffer(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    transliterator->transliterate(buffer);
    return QString(reinterpret_cast<const QChar*>(buffer.getBuffer()), buffer.length());
}

bool searchHasNonLatinLetter(const QString& text)
{
    SearchScalars it(text);
    while (it.hasNext()) {
        const char32_t c = it.next();
        if (c < 0x80 || !QChar::isLetter(c)) continue;
        const QChar::Script script = QChar::script(c);
        if (script != QChar::Script_Latin && script != QChar::Script_Common && script != QChar::Script_Inherited)
            return true;
    }
    return false;
}

bool searchIsLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Each query byte found after the previous one; memchr skips ahead in whole words.
bool searchNarrowSubsequence(const QByteArray& key, const QByteArray& query)
{
    const char* in = key.constData();
    const char* const end = in + key.size();
    for (const char c : query) {
        in = static_cast<const char*>(std::memchr(in, c, size_t(end - in)));
        if (!in) return false;
        ++in;
    }
    return true;
}

bool searchWideSubsequence(const QString& key, const QString& query)
{
    const char16_t* in = reinterpret_cast<const char16_t*>(key.utf16());
    const char16_t* const end = in + key.size();
    for (const QChar c : query) {
        while (in != end && *in != c.unicode()) ++in;
        if (in == end) return false;
        ++in;
    }
    return true;
}

}  // namespace

std::optional<ClipboardHistoryTypeSearchFilter> clipboardHistoryTypeSearchFilterFromToken(const QString& token)
{
    using F = ClipboardHistoryTypeSearchFilter;
    static const QHash<QString, F> table = [] {
        QHash<QString, F> t;
        const auto add = [&](F filter, std::initializer_list<const char*> words) {
            for (const char* word : words) t.insert(QString::fromUtf8(word), filter);
        };
        add(F::text, {"text", "plain", "plaintext", "文字", "文本"});
        add(F::link, {"link", "links", "url", "urls", "web", "链接", "网址"});
        add(F::image, {"image", "images", "photo", "photos", "pic", "picture", "图片", "照片"});
        add(F::file, {"file", "files", "document", "documents", "doc", "文件", "文档"});
        add(F::pdf, {"pdf"});
        add(F::richText, {"rich", "richtext", "rtf", "html", "富文本"});
        add(F::remoteFile, {"remote", "remotefile", "icloud", "远程", "云端"});
        add(F::mixed, {"mixed", "混合"});
        add(F::color, {"color", "colour", "hex", "颜色", "色值"});
        add(F::timestamp, {"timestamp", "time", "date", "时间", "日期"});
        add(F::favorite, {"favorite", "favorites", "fav", "star", "收藏", "星标"});
        add(F::unknown, {"unknown", "未知"});
        return t;
    }();
    const auto it = table.find(token.trimmed().toLower());
    if (it == table.end()) return std::nullopt;
    return *it;
}

QList<ClipboardHistorySearchToken> ClipboardHistoryParsedSearch::tokens(const QString& text)
{
    QList<ClipboardHistorySearchToken> tokens;
    QString current;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end >= 0; end = finder.toNextBoundary()) {
        const QStringView character = QStringView(text).mid(start, end - start);
        start = end;
        if (character.isEmpty()) continue;
        if (searchIsSeparatorCharacter(character)) {
            if (!current.isEmpty()) tokens.append({std::exchange(current, QString()), true});
        } else {
            current += character;
        }
    }
    if (!current.isEmpty()) tokens.append({current, false});
    return tokens;
}

ClipboardHistoryParsedSearch ClipboardHistoryParsedSearch::parse(const QString& text)
{
    ClipboardHistoryParsedSearch parsed;
    QStringList words;
    for (const auto& token : tokens(text)) {
        if (token.isConfirmed)
            if (const auto filter = clipboardHistoryTypeSearchFilterFromToken(token.value.toLower())) {
                parsed.typeFilters.insert(*filter);
                continue;
            }
        words << token.value;
    }
    parsed.text = words.join(QLatin1Char(' ')).trimmed();
    return parsed;
}

QString clipboardHistorySearchDocument(const ClipboardHistoryItem& item)
{
    QStringList parts{item.preview, item.fullText.value_or(QString()), item.sourceAppName.value_or(QString()),
                      clipboardHistoryKindDisplayName(item.kind)};
    for (const QString& path : item.localFilePaths) {
        const QFileInfo info(path);
        parts << info.fileName() << info.path();
    }
    parts << item.remoteURLStrings << item.typeIdentifiers;
    for (const auto& tag : item.tags) parts << tag.name;
    if (item.isFavorite) parts << QStringLiteral("favorite") << QStringLiteral("收藏");
    const auto insight = ClipboardHistoryContentInsight::fromItem(item);
    if (insight.hexColor) parts << QStringLiteral("color") << QStringLiteral("颜色");
    if (insight.timestampDate) parts << QStringLiteral("timestamp") << QStringLiteral("时间");
    return parts.join(QLatin1Char(' '));
}

QString normalizedSearchKey(const QString& text)
{
    const QString folded = text.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString key;
    key.reserve(folded.size());
    SearchScalars it(folded);
    while (it.hasNext()) {
        const char32_t c = it.next();
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing) continue;  // accents
        if (QChar::isLetterOrNumber(c) || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing) {
            if (QChar::requiresSurrogates(c)) {
                key += QChar(QChar::highSurrogate(c));
                key += QChar(QChar::lowSurrogate(c));
            } else {
                key += QChar(char16_t(c));
            }
        }
    }
    return key;
}

QStringList searchCandidateKeys(const QString& document)
{
    QStringList keys;
    const QString direct = normalizedSearchKey(document);
    if (!direct.isEmpty()) keys << direct;
    // Latin text transliterates to itself: only other scripts are worth the transform.
    if (searchHasNonLatinLetter(document)) {
        QString latin = searchTransliterateToLatin(document);
        if (latin.isEmpty()) latin = document;
        const QString transliterated = normalizedSearchKey(latin);
        if (!transliterated.isEmpty() && !keys.contains(transliterated)) keys << transliterated;
    }
    return keys;
}

quint64 searchCharacterMask(QStringView text)
{
    quint64 mask = 0;
    for (const QChar c : text) mask |= quint64(1) << (c.unicode() & 63);
    return mask;
}

bool fuzzySearchMatchesKeys(const QString& normalizedQuery, const QStringList& keys)
{
    if (normalizedQuery.isEmpty()) return true;
    const char16_t* query = reinterpret_cast<const char16_t*>(normalizedQuery.utf16());
    const qsizetype queryLength = normalizedQuery.size();
    for (const QString& key : keys) {
        const std::u16string_view haystack(reinterpret_cast<const char16_t*>(key.utf16()), size_t(key.size()));
        if (haystack.find(std::u16string_view(query, size_t(queryLength))) != std::u16string_view::npos) return true;
        // Every character of the query, in order, not necessarily next to each other. Keys hold
        // whole scalars, so a surrogate pair only ever matches a surrogate pair.
        const char16_t* in = reinterpret_cast<const char16_t*>(key.utf16());
        const char16_t* const end = in + key.size();
        qsizetype matched = 0;
        for (; in != end && matched < queryLength; ++in)
            if (*in == query[matched]) ++matched;
        if (matched == queryLength) return true;
    }
    return false;
}

bool fuzzySearchMatches(const QString& searchText, const QString& document)
{
    const QString query = normalizedSearchKey(searchText);
    if (query.isEmpty()) return true;
    const QStringList keys = searchCandidateKeys(document);
    if (keys.isEmpty()) return false;
    return fuzzySearchMatchesKeys(query, keys);
}

ClipboardHistorySearchEntry ClipboardHistorySearchEntry::fromItem(const ClipboardHistoryItem& item)
{
    ClipboardHistorySearchEntry entry;
    for (const QString& key : searchCandidateKeys(clipboardHistorySearchDocument(item))) {
        entry.characterMask |= searchCharacterMask(key);
        if (searchIsLatin1(key))
            entry.narrowKeys << key.toLatin1();
        else
            entry.wideKeys << key;
    }
    entry.kind = item.kind;
    entry.isFavorite = item.isFavorite;
    const auto insight = ClipboardHistoryContentInsight::fromItem(item);
    entry.hasHexColor = insight.hexColor.has_value();
    entry.hasTimestamp = insight.timestampDate.has_value();
    entry.hasTags = !item.tags.isEmpty();
    entry.hasSearchableText = ClipboardHistoryDatabase::hasSearchableText(item);
    entry.hasFileContent = ClipboardHistoryDatabase::hasFileContent(item);
    for (const auto& tag : item.tags) entry.tagIDs.insert(tag.id.toUpper());
    entry.updatedAt = item.updatedAt;
    entry.createdAt = item.createdAt;
    entry.id = item.id.toUpper();
    return entry;
}

ClipboardHistoryEntryQuery::ClipboardHistoryEntryQuery(const QString& normalizedQuery)
    : text(normalizedQuery), isNarrow(searchIsLatin1(normalizedQuery)), mask(searchCharacterMask(normalizedQuery))
{
    if (isNarrow) narrow = normalizedQuery.toLatin1();
}

bool clipboardHistoryEntryMatches(const ClipboardHistorySearchEntry& entry, const QString& normalizedQuery,
                                  const QSet<ClipboardHistoryTypeSearchFilter>& typeFilters)
{
    return clipboardHistoryEntryMatches(entry, ClipboardHistoryEntryQuery(normalizedQuery), typeFilters);
}

bool clipboardHistoryEntryMatches(const ClipboardHistorySearchEntry& entry, const ClipboardHistoryEntryQuery& query,
                                  const QSet<ClipboardHistoryTypeSearchFilter>& typeFilters)
{
    if (!query.text.isEmpty()) {
        if ((entry.characterMask & query.mask) != query.mask) return false;
        const auto matches = [&] {
            // A query with a character beyond Latin-1 can only be in a wide key.
            if (query.isNarrow)
                for (const QByteArray& key : entry.narrowKeys)
                    if (searchNarrowSubsequence(key, query.narrow)) return true;
            for (const QString& key : entry.wideKeys)
                if (searchWideSubsequence(key, query.text)) return true;
            return false;
        };
        if (!matches()) return false;
    }
    if (typeFilters.isEmpty()) return true;
    using F = ClipboardHistoryTypeSearchFilter;
    using K = ClipboardHistoryKind;
    for (const F filter : typeFilters) {
        switch (filter) {
        case F::text:
            if (entry.kind == K::text) return true;
            break;
        case F::link:
            if (entry.kind == K::link) return true;
            break;
        case F::image:
            if (entry.kind == K::image) return true;
            break;
        case F::file:
            if (entry.kind == K::file) return true;
            break;
        case F::pdf:
            if (entry.kind == K::pdf) return true;
            break;
        case F::richText:
            if (entry.kind == K::richText) return true;
            break;
        case F::remoteFile:
            if (entry.kind == K::remoteFile) return true;
            break;
        case F::mixed:
            if (entry.kind == K::mixed) return true;
            break;
        case F::unknown:
            if (entry.kind == K::unknown) return true;
            break;
        case F::color:
            if (entry.hasHexColor) return true;
            break;
        case F::timestamp:
            if (entry.hasTimestamp) return true;
            break;
        case F::favorite:
            if (entry.isFavorite) return true;
            break;
        }
    }
    return false;
}

bool clipboardHistoryItemMatchesSearch(const ClipboardHistoryItem& item, const ClipboardHistoryParsedSearch& search)
{
    if (!search.text.isEmpty() && !fuzzySearchMatches(search.text, clipboardHistorySearchDocument(item))) return false;
    if (search.typeFilters.isEmpty()) return true;
    ClipboardHistorySearchEntry facts;
    facts.kind = item.kind;
    facts.isFavorite = item.isFavorite;
    const auto insight = ClipboardHistoryContentInsight::fromItem(item);
    facts.hasHexColor = insight.hexColor.has_value();
    facts.hasTimestamp = insight.timestampDate.has_value();
    return clipboardHistoryEntryMatches(facts, QString(), search.typeFilters);
}
