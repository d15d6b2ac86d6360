#include "clipboard/model/ClipboardHistoryItem.h"

#include "foundation/Json.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>

namespace {

const char* const clipboardKindNames[] = {"text", "link",     "file",  "remoteFile", "image",
                                          "pdf",  "richText", "mixed", "unknown"};
const char* const clipboardOperationNames[] = {"copy", "cut", "programmatic", "unknown"};

[[noreturn]] void clipboardItemCorrupted(const char* key, const QString& what)
{
    throw DecodingError(DecodingError::DataCorrupted,
                        QStringLiteral("%1 for key \"%2\".").arg(what, QString::fromUtf8(key)));
}

double clipboardItemDate(const Json& json, const char* key)
{
    const auto date = clipboardHistoryDateFromText(JsonCoding::require<QString>(json, key));
    if (!date) clipboardItemCorrupted(key, QStringLiteral("Expected date string to be ISO8601-formatted"));
    return *date;
}

std::optional<double> clipboardItemOptionalDate(const Json& json, const char* key)
{
    const auto text = JsonCoding::requireIfPresent<QString>(json, key);
    if (!text) return std::nullopt;
    const auto date = clipboardHistoryDateFromText(*text);
    if (!date) clipboardItemCorrupted(key, QStringLiteral("Expected date string to be ISO8601-formatted"));
    return date;
}

// A key that may be missing or null (then the default), but never of another type.
QStringList clipboardItemDefaultedList(const Json& json, const char* key)
{
    return JsonCoding::requireIfPresent<QStringList>(json, key).value_or(QStringList{});
}

const Json& clipboardItemRequireArray(const Json& json, const char* key)
{
    JsonCoding::requireObject(json);
    const auto it = json.find(key);
    if (it == json.end()) JsonCoding::throwKeyNotFound(key);
    if (it->is_null()) JsonCoding::throwValueNotFound(key);
    const Json& array = *it;
    if (!array.is_array()) JsonCoding::throwTypeMismatch(key, "Array");
    for (const Json& element : array)
        if (element.is_null()) JsonCoding::throwValueNotFound(key);
    return array;
}

Json clipboardItemStrings(const QStringList& list)
{
    Json array = Json::array();
    for (const QString& s : list) array.push_back(s.toStdString());
    return array;
}

}  // namespace

QString toString(ClipboardHistoryKind kind)
{
    return QString::fromLatin1(clipboardKindNames[int(kind)]);
}

std::optional<ClipboardHistoryKind> clipboardHistoryKindFromString(const QString& text)
{
    for (int i = 0; i < 9; ++i)
        if (text == QLatin1String(clipboardKindNames[i])) return ClipboardHistoryKind(i);
    return std::nullopt;
}

const QList<ClipboardHistoryKind>& allClipboardHistoryKinds()
{
    static const QList<ClipboardHistoryKind> kinds{
        ClipboardHistoryKind::text,       ClipboardHistoryKind::link,  ClipboardHistoryKind::file,
        ClipboardHistoryKind::remoteFile, ClipboardHistoryKind::image, ClipboardHistoryKind::pdf,
        ClipboardHistoryKind::richText,   ClipboardHistoryKind::mixed, ClipboardHistoryKind::unknown};
    return kinds;
}

QString toString(ClipboardHistoryOperation operation)
{
    return QString::fromLatin1(clipboardOperationNames[int(operation)]);
}

std::optional<ClipboardHistoryOperation> clipboardHistoryOperationFromString(const QString& text)
{
    for (int i = 0; i < 4; ++i)
        if (text == QLatin1String(clipboardOperationNames[i])) return ClipboardHistoryOperation(i);
    return std::nullopt;
}

QString clipboardHistoryDateText(double secondsSince1970)
{
    const qint64 whole = qint64(std::floor(secondsSince1970));
    // Every sealed item writes two dates: the civil date computed directly (days to year, month,
    // day) costs a fraction of a formatted QDateTime. Years 1970 to 9999 only.
    if (whole < 0 || whole > 253402300799)
        return QDateTime::fromSecsSinceEpoch(whole, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    const qint64 days = whole / 86400;
    const int secondOfDay = int(whole % 86400);
    const qint64 shifted = days + 719468;  // days since 0000-03-01
    const qint64 era = shifted / 146097;
    const qint64 dayOfEra = shifted - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;  // March is 0
    const int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    // Sized for any int: the compiler cannot see that the year has four digits.
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, secondOfDay / 3600,
                  secondOfDay / 60 % 60, secondOfDay % 60);
    return QString::fromLatin1(text);
}

std::optional<double> clipboardHistoryDateFromText(const QString& text)
{
    const auto date = JsonCoding::fromIso8601(text);
    if (!date) return std::nullopt;
    return double(date->toMSecsSinceEpoch()) / 1000.0;
}

Json ClipboardHistoryPasteboardRepresentation::toJson() const
{
    return Json{{"typeIdentifier", typeIdentifier.toStdString()},
                {"base64Data", base64Data.toStdString()},
                {"byteCount", byteCount}};
}

ClipboardHistoryPasteboardRepresentation ClipboardHistoryPasteboardRepresentation::fromJson(const Json& json)
{
    return {JsonCoding::require<QString>(json, "typeIdentifier"), JsonCoding::require<QString>(json, "base64Data"),
            JsonCoding::require<qint64>(json, "byteCount")};
}

Json ClipboardHistoryPasteboardItemPayload::toJson() const
{
    Json list = Json::array();
    for (const auto& representation : representations) list.push_back(representation.toJson());
    return Json{{"representations", std::move(list)}};
}

ClipboardHistoryPasteboardItemPayload ClipboardHistoryPasteboardItemPayload::fromJson(const Json& json)
{
    ClipboardHistoryPasteboardItemPayload payload;
    for (const Json& element : clipboardItemRequireArray(json, "representations"))
        payload.representations.append(ClipboardHistoryPasteboardRepresentation::fromJson(element));
    return payload;
}

Json ClipboardHistoryItem::toJson() const
{
    Json json{{"id", id.toUpper().toStdString()},
              {"contentHash", contentHash.toStdString()},
              {"kind", toString(kind).toStdString()},
              {"operation", toString(operation).toStdString()},
              {"preview", preview.toStdString()},
              {"localFilePaths", clipboardItemStrings(localFilePaths)},
              {"localFileBookmarkDataBase64s", clipboardItemStrings(localFileBookmarkDataBase64s)},
              {"localDirectoryPaths", clipboardItemStrings(localDirectoryPaths)},
              {"remoteURLStrings", clipboardItemStrings(remoteURLStrings)},
              {"typeIdentifiers", clipboardItemStrings(typeIdentifiers)},
              {"itemCount", itemCount},
              {"byteCount", byteCount},
              {"createdAt", clipboardHistoryDateText(createdAt).toStdString()},
              {"updatedAt", clipboardHistoryDateText(updatedAt).toStdString()},
              {"copyCount", copyCount},
              {"pasteCount", pasteCount},
              {"isFavorite", isFavorite}};
    Json payloadList = Json::array();
    for (const auto& payload : payloads) payloadList.push_back(payload.toJson());
    json["payloads"] = std::move(payloadList);
    Json tagList = Json::array();
    for (const auto& tag : tags) tagList.push_back(tag.toJson());
    json["tags"] = std::move(tagList);
    if (fullText) json["fullText"] = fullText->toStdString();
    if (sourceAppBundleID) json["sourceAppBundleID"] = sourceAppBundleID->toStdString();
    if (sourceAppName) json["sourceAppName"] = sourceAppName->toStdString();
    if (previewImageDataBase64) json["previewImageDataBase64"] = previewImageDataBase64->toStdString();
    if (previewImageTypeIdentifier) json["previewImageTypeIdentifier"] = previewImageTypeIdentifier->toStdString();
    if (lastPastedAt) json["lastPastedAt"] = clipboardHistoryDateText(*lastPastedAt).toStdString();
    return json;
}

namespace {

void clipboardItemWriteString(std::string& out, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    JsonCoding::appendString(out, std::string_view(utf8.constData(), size_t(utf8.size())));
}

void clipboardItemWriteKey(std::string& out, const char* key)
{
    if (out.size() > 1) out += ',';
    out += '"';
    out += key;
    out += "\":";
}

void clipboardItemWriteText(std::string& out, const char* key, const QString& value)
{
    clipboardItemWriteKey(out, key);
    clipboardItemWriteString(out, value);
}

void clipboardItemWriteTexts(std::string& out, const char* key, const QStringList& values)
{
    clipboardItemWriteKey(out, key);
    out += '[';
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        clipboardItemWriteString(out, values[i]);
    }
    out += ']';
}

void clipboardItemWriteInteger(std::string& out, const char* key, qint64 value)
{
    clipboardItemWriteKey(out, key);
    out += std::to_string(value);
}

template <class T>
void clipboardItemWriteDocuments(std::string& out, const char* key, const QList<T>& values)
{
    clipboardItemWriteKey(out, key);
    out += '[';
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += values[i].toJson().dump();
    }
    out += ']';
}

}  // namespace

QByteArray ClipboardHistoryItem::toJsonBytes() const
{
    // The keys in the library's order (sorted by their bytes), the optional ones only when set.
    std::string out;
    out.reserve(size_t(512 + 2 * (preview.size() + (fullText ? fullText->size() : 0))));
    out += '{';
    clipboardItemWriteInteger(out, "byteCount", byteCount);
    clipboardItemWriteText(out, "contentHash", contentHash);
    clipboardItemWriteInteger(out, "copyCount", copyCount);
    clipboardItemWriteText(out, "createdAt", clipboardHistoryDateText(createdAt));
    if (fullText) clipboardItemWriteText(out, "fullText", *fullText);
    clipboardItemWriteText(out, "id", id.toUpper());
    clipboardItemWriteKey(out, "isFavorite");
    out += isFavorite ? "true" : "false";
    clipboardItemWriteInteger(out, "itemCount", itemCount);
    clipboardItemWriteText(out, "kind", toString(kind));
    if (lastPastedAt) clipboardItemWriteText(out, "lastPastedAt", clipboardHistoryDateText(*lastPastedAt));
    clipboardItemWriteTexts(out, "localDirectoryPaths", localDirectoryPaths);
    clipboardItemWriteTexts(out, "localFileBookmarkDataBase64s", localFileBookmarkDataBase64s);
    clipboardItemWriteTexts(out, "localFilePaths", localFilePaths);
    clipboardItemWriteText(out, "operation", toString(operation));
    clipboardItemWriteInteger(out, "pasteCount", pasteCount);
    clipboardItemWriteDocuments(out, "payloads", payloads);
    clipboardItemWriteText(out, "preview", preview);
    if (previewImageDataBase64) clipboardItemWriteText(out, "previewImageDataBase64", *previewImageDataBase64);
    if (previewImageTypeIdentifier)
        clipboardItemWriteText(out, "previewImageTypeIdentifier", *previewImageTypeIdentifier);
    clipboardItemWriteTexts(out, "remoteURLStrings", remoteURLStrings);
    if (sourceAppBundleID) clipboardItemWriteText(out, "sourceAppBundleID", *sourceAppBundleID);
    if (sourceAppName) clipboardItemWriteText(out, "sourceAppName", *sourceAppName);
    clipboardItemWriteDocuments(out, "tags", tags);
    clipboardItemWriteTexts(out, "typeIdentifiers", typeIdentifiers);
    clipboardItemWriteText(out, "updatedAt", clipboardHistoryDateText(updatedAt));
    out += '}';
    return QByteArray::fromStdString(out);
}

ClipboardHistoryItem ClipboardHistoryItem::fromJson(const Json& json)
{
    using JsonCoding::require;
    using JsonCoding::requireIfPresent;
    ClipboardHistoryItem item;
    item.id = require<QString>(json, "id");
    item.contentHash = require<QString>(json, "contentHash");
    const auto kind = clipboardHistoryKindFromString(require<QString>(json, "kind"));
    if (!kind) clipboardItemCorrupted("kind", QStringLiteral("Cannot initialize ClipboardHistoryKind"));
    item.kind = *kind;
    const auto operation = clipboardHistoryOperationFromString(require<QString>(json, "operation"));
    if (!operation) clipboardItemCorrupted("operation", QStringLiteral("Cannot initialize ClipboardHistoryOperation"));
    item.operation = *operation;
    item.preview = require<QString>(json, "preview");
    item.fullText = requireIfPresent<QString>(json, "fullText");
    item.localFilePaths = require<QStringList>(json, "localFilePaths");
    item.localFileBookmarkDataBase64s = clipboardItemDefaultedList(json, "localFileBookmarkDataBase64s");
    item.localDirectoryPaths = clipboardItemDefaultedList(json, "localDirectoryPaths");
    item.remoteURLStrings = require<QStringList>(json, "remoteURLStrings");
    item.sourceAppBundleID = requireIfPresent<QString>(json, "sourceAppBundleID");
    item.sourceAppName = requireIfPresent<QString>(json, "sourceAppName");
    item.typeIdentifiers = require<QStringList>(json, "typeIdentifiers");
    item.previewImageDataBase64 = requireIfPresent<QString>(json, "previewImageDataBase64");
    item.previewImageTypeIdentifier = requireIfPresent<QString>(json, "previewImageTypeIdentifier");
    item.itemCount = require<qint64>(json, "itemCount");
    item.byteCount = require<qint64>(json, "byteCount");
    for (const Json& element : clipboardItemRequireArray(json, "payloads"))
        item.payloads.append(ClipboardHistoryPasteboardItemPayload::fromJson(element));
    item.createdAt = clipboardItemDate(json, "createdAt");
    item.updatedAt = clipboardItemDate(json, "updatedAt");
    item.lastPastedAt = clipboardItemOptionalDate(json, "lastPastedAt");
    item.copyCount = require<qint64>(json, "copyCount");
    item.pasteCount = require<qint64>(json, "pasteCount");
    item.isFavorite = requireIfPresent<bool>(json, "isFavorite").value_or(false);
    if (json.contains("tags") && !json.at("tags").is_null())
        for (const Json& element : clipboardItemRequireArray(json, "tags"))
            item.tags.append(ClipboardHistoryTag::fromJson(element));
    return item;
}

ClipboardHistoryItem ClipboardHistoryItem::repeatedCopy(
    double date, ClipboardHistoryOperation newOperation,
    const std::optional<ClipboardHistorySourceApplication>& source) const
{
    ClipboardHistoryItem copy = *this;
    copy.operation = newOperation;
    if (source) {
        if (source->bundleIdentifier) copy.sourceAppBundleID = source->bundleIdentifier;
        if (source->localizedName) copy.sourceAppName = source->localizedName;
    }
    copy.updatedAt = date;
    copy.copyCount = copyCount + 1;
    return copy;
}

ClipboardHistoryItem ClipboardHistoryItem::withoutPayloads() const
{
    ClipboardHistoryItem copy = *this;
    copy.payloads.clear();
    copy.byteCount = 0;
    return copy;
}

ClipboardHistoryItem ClipboardHistoryItem::withoutPreviewImageData() const
{
    ClipboardHistoryItem copy = *this;
    copy.previewImageDataBase64.reset();
    return copy;
}

ClipboardHistoryItem ClipboardHistoryItem::replacingPayloads(
    const QList<ClipboardHistoryPasteboardItemPayload>& newPayloads) const
{
    ClipboardHistoryItem copy = *this;
    copy.payloads = newPayloads;
    return copy;
}

ClipboardHistoryItem ClipboardHistoryItem::replacingPreviewImage(const std::optional<QString>& base64,
                                                                 const std::optional<QString>& typeIdentifier) const
{
    ClipboardHistoryItem copy = *this;
    copy.previewImageDataBase64 = base64;
    copy.previewImageTypeIdentifier = typeIdentifier;
    return copy;
}

ClipboardHistoryItem ClipboardHistoryItem::replacingLocalFiles(const QStringList& paths,
                                                               const QStringList& bookmarks) const
{
    ClipboardHistoryItem copy = *this;
    copy.localFilePaths = paths;
    copy.localFileBookmarkDataBase64s = bookmarks;
    return copy;
}
