#include "platform/Pasteboard.h"

#include "foundation/UniformTypes.h"

#include <QSet>
#include <QStringDecoder>

#include <vector>

void PasteboardItem::setData(const QString& type, const QByteArray& bytes)
{
    const qsizetype i = types.indexOf(type);
    if (i >= 0) {
        data[i] = bytes;
        return;
    }
    types.append(type);
    data.append(bytes);
}

std::optional<QByteArray> PasteboardItem::dataForType(const QString& type) const
{
    const qsizetype i = types.indexOf(type);
    if (i < 0 || i >= data.size()) return std::nullopt;
    return data[i];
}

std::optional<QString> PasteboardItem::stringForType(const QString& type) const
{
    auto bytes = dataForType(type);
    if (!bytes) return std::nullopt;
    return QString::fromUtf8(*bytes);
}

Pasteboard::ChangeObserverToken Pasteboard::addChangeObserver(std::function<void()> observer)
{
    const ChangeObserverToken token = m_nextChangeObserver++;
    m_changeObservers.emplace(token, std::move(observer));
    return token;
}

void Pasteboard::removeChangeObserver(ChangeObserverToken token)
{
    m_changeObservers.erase(token);
}

void Pasteboard::notifyChangeObservers()
{
    // Observers may remove themselves (or others) while being called.
    std::vector<ChangeObserverToken> tokens;
    tokens.reserve(m_changeObservers.size());
    for (const auto& [token, observer] : m_changeObservers) tokens.push_back(token);
    for (const ChangeObserverToken token : tokens) {
        const auto it = m_changeObservers.find(token);
        if (it == m_changeObservers.end()) continue;
        const std::function<void()> observer = it->second;
        observer();
    }
}

QStringList Pasteboard::types()
{
    QStringList result;
    for (const PasteboardItem& item : items())
        for (const QString& t : item.types)
            if (!result.contains(t)) result.append(t);
    return result;
}

std::optional<QByteArray> Pasteboard::dataForType(const QString& type)
{
    for (const PasteboardItem& item : items())
        if (auto d = item.dataForType(type)) return d;
    return std::nullopt;
}

std::optional<QString> Pasteboard::stringForType(const QString& type)
{
    auto d = dataForType(type);
    if (!d) return std::nullopt;
    return QString::fromUtf8(*d);
}

bool Pasteboard::writeFileURLs(const QList<QUrl>& urls)
{
    QList<PasteboardItem> list;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        PasteboardItem item;
        item.setString(PasteboardType::fileURL, QString::fromUtf8(url.toEncoded()));
        list.append(item);
    }
    if (list.isEmpty()) return false;
    return writeItems(list);
}

namespace PasteboardTypes {
namespace {

struct Row {
    const QString* type;
    const char* mime;
};

// One MIME type per uniform type; the first row of a type is what we offer. The data types are
// the foundation's rows; the X-only targets follow.
const QList<std::pair<QString, QString>>& table()
{
    static const QList<std::pair<QString, QString>> rows = [] {
        static const QStringList pasteboardTypes = {
            PasteboardType::rtf,  PasteboardType::html, PasteboardType::tabularText, PasteboardType::png,
            PasteboardType::tiff, PasteboardType::jpeg, PasteboardType::heic,        PasteboardType::webp,
            PasteboardType::gif,  PasteboardType::bmp,  PasteboardType::pdf,
        };
        QList<std::pair<QString, QString>> list;
        for (const UniformTypes::Row& row : UniformTypes::table())
            if (pasteboardTypes.contains(row.type)) list.append({row.type, row.mimeType});
        list.append({PasteboardType::url, QStringLiteral("text/x-moz-url")});
        list.append({PasteboardType::fileURL, QStringLiteral("text/uri-list")});
        list.append({PasteboardType::chromiumWebCustomData, QStringLiteral("chromium/x-web-custom-data")});
        list.append({PasteboardType::concealed, QStringLiteral("x-kde-passwordManagerHint")});
        list.append({PasteboardType::transient, QStringLiteral("x-kde-passwordManagerHint")});
        return list;
    }();
    return rows;
}

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kMozUrl = QStringLiteral("text/x-moz-url");
const QString kPasswordHint = QStringLiteral("x-kde-passwordManagerHint");

// Text targets, best first.
const QStringList& textTargets()
{
    static const QStringList t = {QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain;charset=utf-8"),
                                  QStringLiteral("text/plain"), QStringLiteral("STRING"), QStringLiteral("TEXT")};
    return t;
}

bool isTextTarget(const QString& t)
{
    return textTargets().contains(t) || t.compare(QStringLiteral("text/plain;charset=UTF-8"), Qt::CaseInsensitive) == 0;
}

bool isImageTarget(const QString& t)
{
    return t.startsWith(QStringLiteral("image/"));
}

QString decodeMozUrl(const QByteArray& data)
{
    // Firefox writes UTF-16 (with or without a byte order mark); others UTF-8.
    bool utf16 = data.size() >= 2 &&
                 ((uchar(data[0]) == 0xFF && uchar(data[1]) == 0xFE) ||
                  (uchar(data[0]) == 0xFE && uchar(data[1]) == 0xFF) || (data.size() % 2 == 0 && data[1] == 0));
    if (utf16) {
        auto decoder = QStringDecoder(QStringDecoder::Utf16);
        if (uchar(data[0]) == 0xFE && uchar(data[1]) == 0xFF) decoder = QStringDecoder(QStringDecoder::Utf16BE);
        if (!(uchar(data[0]) == 0xFF || uchar(data[0]) == 0xFE)) decoder = QStringDecoder(QStringDecoder::Utf16LE);
        return decoder(data);
    }
    return QString::fromUtf8(data);
}

QByteArray encodeMozUrl(const QString& url, const QString& name)
{
    const QString text = url + QLatin1Char('\n') + name;
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

}  // namespace

std::optional<QString> mimeTypeForType(const QString& uniformType)
{
    if (uniformType == PasteboardType::string) return QStringLiteral("text/plain;charset=utf-8");
    if (uniformType == PasteboardType::urlName) return kMozUrl;
    for (const auto& [type, mime] : table())
        if (type == uniformType) return mime;
    if (uniformType.contains(QLatin1Char('/'))) return uniformType;
    return std::nullopt;
}

bool isMetaTarget(const QString& target)
{
    if (isTextTarget(target)) return false;
    if (!target.contains(QLatin1Char('/'))) return target != kPasswordHint;
    // Toolkit-private pseudo types that carry no data of their own.
    static const QStringList privateTypes = {QStringLiteral("application/x-qt-image"),
                                             QStringLiteral("application/x-qt-windows-mime")};
    for (const QString& p : privateTypes)
        if (target.startsWith(p)) return true;
    return false;
}

std::optional<QString> typeForMimeType(const QString& target)
{
    if (isMetaTarget(target)) return std::nullopt;
    if (isTextTarget(target) || target.startsWith(QStringLiteral("text/plain;charset="), Qt::CaseInsensitive))
        return PasteboardType::string;
    if (target == kPasswordHint) return PasteboardType::concealed;
    if (target == kGnomeFiles) return PasteboardType::fileURL;
    for (const auto& [type, mime] : table())
        if (mime == target) return type;
    return target;
}

QStringList targetsToRead(const QStringList& offered)
{
    QStringList result;
    QSet<QString> seenTypes;
    // Best text target of the offer.
    QString text;
    for (const QString& t : textTargets())
        if (offered.contains(t)) {
            text = t;
            break;
        }
    bool hasUriList = offered.contains(kUriList);
    QString firstImage;
    for (const QString& target : offered) {
        if (isMetaTarget(target)) continue;
        if (isTextTarget(target) || target.startsWith(QStringLiteral("text/plain;charset="), Qt::CaseInsensitive)) {
            if (!text.isEmpty() && !seenTypes.contains(PasteboardType::string)) {
                seenTypes.insert(PasteboardType::string);
                result.append(text);
            }
            continue;
        }
        if (target == kGnomeFiles && hasUriList) continue;
        if (isImageTarget(target)) {
            // Of an image offered in many encodings: the owner's first and PNG.
            if (firstImage.isEmpty())
                firstImage = target;
            else if (target != QStringLiteral("image/png"))
                continue;
        }
        const auto type = typeForMimeType(target);
        if (!type || seenTypes.contains(*type)) continue;
        seenTypes.insert(*type);
        result.append(target);
    }
    return result;
}

std::optional<qsizetype> maxBytesOfTarget(const QString& target)
{
    if (isImageTarget(target)) return Pasteboard::maxImageTargetBytes;
    if (isTextTarget(target) || target.startsWith(QStringLiteral("text/")) || target == QStringLiteral("COMPOUND_TEXT"))
        return Pasteboard::maxTextTargetBytes;
    return std::nullopt;
}

QList<PasteboardItem> itemsFromTargets(const QStringList& targets, const QList<QByteArray>& data)
{
    PasteboardItem first;
    QList<PasteboardItem> fileItems;
    for (qsizetype i = 0; i < targets.size() && i < data.size(); ++i) {
        const QString& target = targets[i];
        const QByteArray& bytes = data[i];
        const auto type = typeForMimeType(target);
        if (!type) continue;
        if (target == kUriList || target == kGnomeFiles) {
            const QList<QByteArray> lines = bytes.split('\n');
            for (QByteArray line : lines) {
                line = line.trimmed();
                if (line.isEmpty() || line.startsWith('#') || line == "copy" || line == "cut") continue;
                const QUrl url = QUrl::fromEncoded(line);
                if (!url.isValid()) continue;
                if (url.isLocalFile()) {
                    PasteboardItem item;
                    item.setData(PasteboardType::fileURL, url.toEncoded());
                    fileItems.append(item);
                } else if (!first.hasType(PasteboardType::url)) {
                    first.setData(PasteboardType::url, url.toEncoded());
                }
            }
            continue;
        }
        if (target == kMozUrl) {
            const QStringList lines = decodeMozUrl(bytes).split(QLatin1Char('\n'));
            if (!lines.value(0).trimmed().isEmpty()) first.setString(PasteboardType::url, lines[0].trimmed());
            if (lines.size() > 1) first.setString(PasteboardType::urlName, lines[1].trimmed());
            continue;
        }
        if (target == QStringLiteral("STRING")) {
            first.setString(PasteboardType::string, QString::fromLatin1(bytes));
            continue;
        }
        if (target == kPasswordHint) {
            if (bytes.trimmed() == "secret") first.setData(PasteboardType::concealed, {});
            continue;
        }
        first.setData(*type, bytes);
    }
    QList<PasteboardItem> items;
    if (!fileItems.isEmpty()) {
        // The rest of the offer rides on the first file item.
        PasteboardItem& head = fileItems.first();
        for (qsizetype i = 0; i < first.types.size(); ++i) head.setData(first.types[i], first.data[i]);
        return fileItems;
    }
    if (!first.types.isEmpty()) items.append(first);
    return items;
}

std::optional<QByteArray> Offer::dataForTarget(const QString& target) const
{
    const qsizetype i = targets.indexOf(target);
    if (i < 0) return std::nullopt;
    return data[i];
}

Offer offerForItems(const QList<PasteboardItem>& items)
{
    Offer offer;
    auto add = [&](const QString& target, const QByteArray& bytes) {
        if (offer.targets.contains(target)) return;
        offer.targets.append(target);
        offer.data.append(bytes);
    };
    QList<QByteArray> fileUrls;
    std::optional<QString> url, urlName;
    for (const PasteboardItem& item : items) {
        for (qsizetype i = 0; i < item.types.size(); ++i) {
            const QString& type = item.types[i];
            const QByteArray bytes = item.data.value(i);
            if (type == PasteboardType::fileURL) {
                const QUrl u = QUrl::fromEncoded(bytes.trimmed());
                if (u.isValid()) fileUrls.append(u.toEncoded());
            } else if (type == PasteboardType::url) {
                if (!url) url = QString::fromUtf8(bytes);
            } else if (type == PasteboardType::urlName) {
                if (!urlName) urlName = QString::fromUtf8(bytes);
            } else if (type == PasteboardType::string) {
                const QString text = QString::fromUtf8(bytes);
                add(QStringLiteral("text/plain;charset=utf-8"), bytes);
                add(QStringLiteral("UTF8_STRING"), bytes);
                add(QStringLiteral("text/plain"), bytes);
                add(QStringLiteral("STRING"), text.toLatin1());
                add(QStringLiteral("TEXT"), bytes);
            } else if (type == PasteboardType::transient || type == PasteboardType::concealed) {
                add(kPasswordHint, QByteArrayLiteral("secret"));
            } else if (auto mime = mimeTypeForType(type)) {
                add(*mime, bytes);
            }
        }
    }
    if (url) add(kMozUrl, encodeMozUrl(*url, urlName.value_or(*url)));
    if (!fileUrls.isEmpty()) {
        add(kUriList, fileUrls.join("\r\n") + "\r\n");
        add(kGnomeFiles, "copy\n" + fileUrls.join("\n"));
    }
    return offer;
}

}  // namespace PasteboardTypes
