#include "actions/model/BuiltInActionConfiguration.h"

#include "foundation/Uuid.h"
#include "settings/RecordCoding.h"

using namespace JsonCoding;

namespace {

template <typename Record>
Record requireRecord(const Json& json, const char* key)
{
    auto record = Record::fromJson(require<Json>(json, key));
    if (!record) throw DecodingError(DecodingError::TypeMismatch, QString::fromLatin1(key));
    return *record;
}

}  // namespace

Json MultiSearchActionConfiguration::toJson() const
{
    Json ids = Json::array();
    for (const QString& id : selectedEngineIDs) ids.push_back(id.toStdString());
    return Json{{"availableEngines", RecordCoding::encodeList(availableEngines)}, {"selectedEngineIDs", ids}};
}

std::optional<MultiSearchActionConfiguration> MultiSearchActionConfiguration::fromJson(const Json& json)
{
    return RecordCoding::attempt([&]() -> MultiSearchActionConfiguration {
        const auto engines = RecordCoding::decodeList<SearchEngine>(require<Json>(json, "availableEngines"));
        if (!engines) throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("availableEngines"));
        QSet<QString> ids;
        for (const QString& id : require<QStringList>(json, "selectedEngineIDs")) {
            if (!Uuid::isValid(id))
                throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("selectedEngineIDs"));
            ids.insert(id.toUpper());
        }
        return {*engines, ids};
    });
}

Json TranslationActionConfiguration::toJson() const
{
    return Json{{"sourceLanguage", sourceLanguage.toJson()},
                {"targetLanguage", targetLanguage.toJson()},
                {"globalShortcutUsesClipboard", globalShortcutUsesClipboard}};
}

std::optional<TranslationActionConfiguration> TranslationActionConfiguration::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        return TranslationActionConfiguration{requireRecord<TranslationLanguage>(json, "sourceLanguage"),
                                              requireRecord<TranslationLanguage>(json, "targetLanguage"),
                                              require<bool>(json, "globalShortcutUsesClipboard")};
    });
}

Json DownloadFileActionConfiguration::toJson() const
{
    Json json = Json::object();
    if (destinationDirectoryPath) json["destinationDirectoryPath"] = *destinationDirectoryPath;
    return json;
}

std::optional<DownloadFileActionConfiguration> DownloadFileActionConfiguration::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        requireObject(json);
        return DownloadFileActionConfiguration{requireIfPresent<QString>(json, "destinationDirectoryPath")};
    });
}

QString BuiltInActionConfiguration::storedKey(Kind kind)
{
    switch (kind) {
    case Kind::multiSearch: return QStringLiteral("multiSearch");
    case Kind::translation: return QStringLiteral("translation");
    case Kind::imageCompression: return QStringLiteral("imageCompression");
    case Kind::imageFormatConversion: return QStringLiteral("imageFormatConversion");
    case Kind::videoCompression: return QStringLiteral("videoCompression");
    case Kind::openFileWithApp: return QStringLiteral("openFileWithApp");
    case Kind::downloadFile: return QStringLiteral("downloadFile");
    }
    return {};
}

Json BuiltInActionConfiguration::toJson() const
{
    const Json inner = std::visit([](const auto& p) { return p.toJson(); }, payload);
    return Json{{storedKey(kind()).toStdString(), Json{{"_0", inner}}}};
}

BuiltInActionConfiguration BuiltInActionConfiguration::fromJsonOrThrow(const Json& json)
{
    requireObject(json);
    std::optional<Kind> found;
    int count = 0;
    for (int k = 0; k <= static_cast<int>(Kind::downloadFile); ++k) {
        if (json.contains(storedKey(static_cast<Kind>(k)).toStdString())) {
            found = static_cast<Kind>(k);
            ++count;
        }
    }
    if (count != 1)
        throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("Invalid number of keys found, expected one."));
    const Json& caseObject = json.at(storedKey(*found).toStdString());
    switch (*found) {
    case Kind::multiSearch: return {requireRecord<MultiSearchActionConfiguration>(caseObject, "_0")};
    case Kind::translation: return {requireRecord<TranslationActionConfiguration>(caseObject, "_0")};
    case Kind::imageCompression: return {requireRecord<ImageCompressionSettings>(caseObject, "_0")};
    case Kind::imageFormatConversion: return {requireRecord<ImageFormatConversionSettings>(caseObject, "_0")};
    case Kind::videoCompression: return {requireRecord<VideoCompressionSettings>(caseObject, "_0")};
    case Kind::openFileWithApp: return {requireRecord<OpenFileWithAppSettings>(caseObject, "_0")};
    case Kind::downloadFile: return {requireRecord<DownloadFileActionConfiguration>(caseObject, "_0")};
    }
    throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("configuration"));
}

std::optional<BuiltInActionConfiguration> BuiltInActionConfiguration::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] { return fromJsonOrThrow(json); });
}
