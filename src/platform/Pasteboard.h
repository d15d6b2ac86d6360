#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <map>
#include <optional>

// Uniform type names used on the pasteboard.
namespace PasteboardType {
inline const QString string = QStringLiteral("public.utf8-plain-text");
inline const QString rtf = QStringLiteral("public.rtf");
inline const QString rtfd = QStringLiteral("com.apple.flat-rtfd");
inline const QString html = QStringLiteral("public.html");
inline const QString tabularText = QStringLiteral("public.utf8-tab-separated-values-text");
inline const QString url = QStringLiteral("public.url");
inline const QString urlName = QStringLiteral("public.url-name");
inline const QString fileURL = QStringLiteral("public.file-url");
inline const QString png = QStringLiteral("public.png");
inline const QString tiff = QStringLiteral("public.tiff");
inline const QString jpeg = QStringLiteral("public.jpeg");
inline const QString heic = QStringLiteral("public.heic");
inline const QString webp = QStringLiteral("org.webmproject.webp");
inline const QString gif = QStringLiteral("com.compuserve.gif");
inline const QString bmp = QStringLiteral("com.microsoft.bmp");
inline const QString pdf = QStringLiteral("com.adobe.pdf");
inline const QString chromiumWebCustomData = QStringLiteral("org.chromium.web-custom-data");
inline const QString transient = QStringLiteral("org.nspasteboard.TransientType");
inline const QString concealed = QStringLiteral("org.nspasteboard.ConcealedType");
}  // namespace PasteboardType

// One item of typed data: types in the owner's order, each with its bytes.
struct PasteboardItem {
    QStringList types;
    QList<QByteArray> data;  // parallel to types

    void setData(const QString& type, const QByteArray& bytes);  // replaces or appends
    void setString(const QString& type, const QString& text) { setData(type, text.toUtf8()); }
    std::optional<QByteArray> dataForType(const QString& type) const;
    std::optional<QString> stringForType(const QString& type) const;
    bool hasType(const QString& type) const { return types.contains(type); }
    bool operator==(const PasteboardItem&) const = default;
};

// Text of the X PRIMARY selection: what the user last selected with the mouse, anywhere.
struct SelectionText {
    QString text;
    quint32 timestamp = 0;  // server time at which the owner took the selection (0: unknown)
    quint32 owner = 0;      // owner window (0: none)
};

// Why a read of another application's content brought nothing.
enum class PasteboardReadError {
    unavailable,  // the owner refused
    timedOut,     // the owner sent nothing for the read's timeout
    tooLarge,     // the owner sent (or announced) more bytes than the read's limit
};

// What a read of the items brought: the items, or why there are none.
struct PasteboardRead {
    QList<PasteboardItem> items;
    std::optional<PasteboardReadError> error;  // set when the read failed (no items then)
    bool ok() const { return !error; }
};

// A pasteboard in the macOS sense: a list of items with a change count that moves on every
// change by anyone. The general pasteboard is the X CLIPBOARD; the drag pasteboard of a file drag
// is the XDND selection (read only). When another application owns the content, a read gives up
// once the owner has sent nothing for timeout() seconds (a transfer that keeps coming is read to
// its end) or once the data passes maxReadBytes(); synchronous calls block their thread meanwhile.
// Readers of one change share one read of the owner's data.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // Grows on every change of owner or content, ours included. Never blocks.
    virtual qint64 changeCount() const = 0;

    // Runs `observer` on the main thread after the change count moved (ours included), so that
    // watchers need no timer. One call may stand for several changes: read changeCount() there.
    using ChangeObserverToken = quint64;
    ChangeObserverToken addChangeObserver(std::function<void()> observer);
    void removeChangeObserver(ChangeObserverToken token);

    // Reading: the items with all their data, or why the read failed. An empty pasteboard (nobody
    // owns it) reads as no items without an error.
    PasteboardRead readItems() { return readItemsWithin(timeout()); }
    // The same, given up once the owner has sent nothing for `timeoutSeconds` (at most timeout()).
    virtual PasteboardRead readItemsWithin(double timeoutSeconds) = 0;
    // The items alone (empty when the read failed).
    QList<PasteboardItem> items() { return readItems().items; }
    // Union of the item types, in first-seen order.
    virtual QStringList types();
    // The first item that holds the type answers.
    virtual std::optional<QByteArray> dataForType(const QString& type);
    virtual std::optional<QString> stringForType(const QString& type);
    // Same as readItems(), but on a worker thread; `done` runs on the main thread.
    virtual void readItemsAsync(std::function<void(PasteboardRead)> done) = 0;

    // Writing: clearContents() empties the pasteboard and answers the new change count; the write
    // calls replace the content with the given items (types unknown to X stay readable by us).
    virtual qint64 clearContents() = 0;
    virtual bool writeItems(const QList<PasteboardItem>& items) = 0;
    // Adds a type to the first item of our own content (creating it), like setData:forType:.
    virtual bool setData(const QByteArray& data, const QString& type) = 0;
    bool setString(const QString& text, const QString& type) { return setData(text.toUtf8(), type); }
    // Writes the URLs as one file item each (with their paths offered to file managers).
    bool writeFileURLs(const QList<QUrl>& urls);

    // True while the content on the pasteboard is ours (X has no clipboard server: we stay owner).
    virtual bool ownsContent() const = 0;
    // Runs `done(true)` on the main thread once another application has read data of our current
    // content, or `done(false)` after timeoutSeconds / when our content was replaced. A restore
    // after a paste waits for this.
    virtual void whenContentRead(double timeoutSeconds, std::function<void(bool read)> done) = 0;

    // The PRIMARY selection: its text, or absent when nobody owns it or it has no text.
    std::optional<SelectionText> primarySelection() { return primarySelectionWithin(timeout()); }
    virtual std::optional<SelectionText> primarySelectionWithin(double timeoutSeconds) = 0;
    virtual void readPrimarySelectionAsync(std::function<void(std::optional<SelectionText>)> done) = 0;
    // Change count of PRIMARY and the time its owner took it; never blocks.
    virtual qint64 primaryChangeCount() const = 0;
    virtual quint32 primaryTimestamp() const = 0;

    // The pasteboard of the file drag in progress (XDND), read only. May be null.
    virtual Pasteboard* dragPasteboard() { return nullptr; }

    double timeout() const { return m_timeout; }
    void setTimeout(double seconds) { m_timeout = seconds; }
    // All the data of one read together (every type of every item). The default holds an
    // uncompressed 8K RGBA image (7680 x 4320 x 4 bytes = 127 MiB) with room for the encoded copy
    // read beside it (of an owner's image forms, the first and PNG are read).
    static constexpr qsizetype defaultMaxReadBytes = qsizetype(256) * 1024 * 1024;
    // One target of a read of the items: text beyond 8 MiB or an image beyond 128 MiB is left
    // out (never read further), the rest of the items kept.
    static constexpr qsizetype maxTextTargetBytes = qsizetype(8) * 1024 * 1024;
    static constexpr qsizetype maxImageTargetBytes = qsizetype(128) * 1024 * 1024;
    qsizetype maxReadBytes() const { return m_maxReadBytes; }
    void setMaxReadBytes(qsizetype bytes) { m_maxReadBytes = bytes; }

protected:
    // Implementations call this on the main thread once the change count moved.
    void notifyChangeObservers();
    bool hasChangeObservers() const { return !m_changeObservers.empty(); }

private:
    double m_timeout = 1.0;
    qsizetype m_maxReadBytes = defaultMaxReadBytes;
    std::map<ChangeObserverToken, std::function<void()>> m_changeObservers;
    ChangeObserverToken m_nextChangeObserver = 1;
};

// Uniform type ↔ MIME type table for X selections.
namespace PasteboardTypes {
// The MIME type (X target) a uniform type is offered as; absent for types X has no name for.
std::optional<QString> mimeTypeForType(const QString& uniformType);
// The uniform type of an X target; absent for meta targets (TARGETS, TIMESTAMP, LENGTH, ...).
// MIME types without a uniform type keep their MIME name, so another owner's data round-trips.
std::optional<QString> typeForMimeType(const QString& target);
// X meta targets and other non-data atoms.
bool isMetaTarget(const QString& target);
// Targets to read of an owner's offer, in the owner's order: meta targets dropped, one target per
// uniform type (UTF8 text preferred), and of many image encodings only the first and PNG.
QStringList targetsToRead(const QStringList& offered);
// The limit of one target in a read of the items: maxTextTargetBytes for text, maxImageTargetBytes
// for an image; none for other data (only the read's own limit).
std::optional<qsizetype> maxBytesOfTarget(const QString& target);
// Items from the data of the targets read (uri-list: one file item per local file).
QList<PasteboardItem> itemsFromTargets(const QStringList& targets, const QList<QByteArray>& data);
// The targets and bytes to offer for our items, merged into one offer (X has one per owner).
struct Offer {
    QStringList targets;
    QList<QByteArray> data;
    std::optional<QByteArray> dataForTarget(const QString& target) const;
};
Offer offerForItems(const QList<PasteboardItem>& items);
}  // namespace PasteboardTypes
