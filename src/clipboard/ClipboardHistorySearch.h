#pragma once

#include "clipboard/model/ClipboardHistoryItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

enum class ClipboardHistoryTypeSearchFilter {
    text,
    link,
    image,
    file,
    pdf,
    richText,
    remoteFile,
    mixed,
    color,
    timestamp,
    favorite,
    unknown
};
std::optional<ClipboardHistoryTypeSearchFilter> clipboardHistoryTypeSearchFilterFromToken(const QString& token);

struct ClipboardHistorySearchToken {
    QString value;
    bool isConfirmed = false;
    bool operator==(const ClipboardHistorySearchToken&) const = default;
};

// What the user typed, split into type words and the free text left.
struct ClipboardHistoryParsedSearch {
    QString text;
    QSet<ClipboardHistoryTypeSearchFilter> typeFilters;
    bool operator==(const ClipboardHistoryParsedSearch&) const = default;
    static QList<ClipboardHistorySearchToken> tokens(const QString& text);
    static ClipboardHistoryParsedSearch parse(const QString& text);
    bool isEmpty() const { return text.isEmpty() && typeFilters.isEmpty(); }
};

// The text a search matches an item against, and the per-item facts its type words test.
QString clipboardHistorySearchDocument(const ClipboardHistoryItem& item);
// Case, accents and width folded away, then everything but letters, marks and numbers removed.
QString normalizedSearchKey(const QString& text);
// The normalized document and, for text with non-Latin letters, its Latin transliteration.
QStringList searchCandidateKeys(const QString& document);
// Whether the normalized query is a part, or a subsequence, of one of the keys.
bool fuzzySearchMatchesKeys(const QString& normalizedQuery, const QStringList& keys);
// Bit (c mod 64) for every UTF-16 unit c: a query whose bits are not all in a key cannot match it.
quint64 searchCharacterMask(QStringView text);
bool fuzzySearchMatches(const QString& searchText, const QString& document);

// What a cached search needs of an item, so that a query never opens a row it does not show.
struct ClipboardHistorySearchEntry {
    // Its candidate keys: those of Latin-1 characters only as one byte a character, the rest as
    // they are.
    QList<QByteArray> narrowKeys;
    QStringList wideKeys;
    quint64 characterMask = 0;  // which characters (modulo 64) occur in any key
    ClipboardHistoryKind kind = ClipboardHistoryKind::unknown;
    bool isFavorite = false;
    bool hasHexColor = false;
    bool hasTimestamp = false;
    bool hasTags = false;
    // What the query's filter and tag filter test, and the history order.
    bool hasSearchableText = false;
    bool hasFileContent = false;
    QSet<QString> tagIDs;
    double updatedAt = 0;
    double createdAt = 0;
    QString id;
    static ClipboardHistorySearchEntry fromItem(const ClipboardHistoryItem& item);
};
// A normalized query made ready once for matching many entries.
struct ClipboardHistoryEntryQuery {
    explicit ClipboardHistoryEntryQuery(const QString& normalizedQuery);
    QString text;
    QByteArray narrow;  // the text as Latin-1, when it is Latin-1 only
    bool isNarrow = false;
    quint64 mask = 0;
};
// A key matches when the query is a subsequence of it: a contiguous match is one too, so this
// answers as fuzzySearchMatchesKeys does.
bool clipboardHistoryEntryMatches(const ClipboardHistorySearchEntry& entry, const ClipboardHistoryEntryQuery& query,
                                  const QSet<ClipboardHistoryTypeSearchFilter>& typeFilters);
bool clipboardHistoryEntryMatches(const ClipboardHistorySearchEntry& entry, const QString& normalizedQuery,
                                  const QSet<ClipboardHistoryTypeSearchFilter>& typeFilters);
// The literal test, straight from the item.
bool clipboardHistoryItemMatchesSearch(const ClipboardHistoryItem& item, const ClipboardHistoryParsedSearch& search);
