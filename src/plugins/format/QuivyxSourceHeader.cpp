#include "plugins/format/QuivyxSourceHeader.h"

#include <cmath>

namespace {

template <typename E, size_t N>
std::optional<E> fromTable(const QString& text, const char* const (&names)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (text == QLatin1String(names[i])) return E(i);
    return std::nullopt;
}

const char* const artifactTypes[] = {"plugin"};
const char* const profiles[] = {"full", "snippet"};
const char* const documentStates[] = {"draft", "sealed"};
const char* const encodings[] = {"utf8", "base64"};

// Strict keyed decoding of one object; errors name the coding path as Swift's decoder does.
class Decoder {
public:
    Decoder(const Json& object, QString path) : m_object(object), m_path(std::move(path)) {}

    const Json* optional(const char* key) const
    {
        const auto it = m_object.find(key);
        if (it == m_object.end() || it->is_null()) return nullptr;
        return &*it;
    }

    const Json& required(const char* key) const
    {
        const auto it = m_object.find(key);
        if (it == m_object.end())
            throw DecodingError(
                DecodingError::KeyNotFound,
                QStringLiteral("No value associated with key '%1'%2.").arg(QLatin1String(key), where()));
        if (it->is_null())
            throw DecodingError(
                DecodingError::ValueNotFound,
                QStringLiteral("Expected a value for key '%1'%2 but found null.").arg(QLatin1String(key), where()));
        return *it;
    }

    [[noreturn]] void mismatch(const char* key, const char* expected) const
    {
        throw DecodingError(
            DecodingError::TypeMismatch,
            QStringLiteral("Expected %1 for key '%2'%3.").arg(QLatin1String(expected), QLatin1String(key), where()));
    }

    QString string(const Json& value, const char* key) const
    {
        if (!value.is_string()) mismatch(key, "a string");
        return QString::fromStdString(value.get<std::string>());
    }

    qint64 integer(const Json& value, const char* key) const
    {
        if (value.is_number_integer()) {
            if (value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
                mismatch(key, "a 64-bit integer");
            return value.get<qint64>();
        }
        if (value.is_number_float()) {
            const double d = value.get<double>();
            if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
                return qint64(d);
        }
        mismatch(key, "a 64-bit integer");
    }

    QStringList strings(const Json& value, const char* key) const
    {
        if (!value.is_array()) mismatch(key, "an array of strings");
        QStringList out;
        for (const Json& element : value) {
            if (!element.is_string()) mismatch(key, "an array of strings");
            out.append(QString::fromStdString(element.get<std::string>()));
        }
        return out;
    }

    Decoder nested(const Json& value, const char* key) const
    {
        if (!value.is_object()) mismatch(key, "an object");
        return Decoder(value, m_path.isEmpty() ? QLatin1String(key) : m_path + QLatin1Char('.') + QLatin1String(key));
    }

    template <typename E, size_t N>
    E enumeration(const Json& value, const char* key, const char* const (&names)[N]) const
    {
        const QString text = string(value, key);
        if (const auto e = fromTable<E>(text, names)) return *e;
        throw DecodingError(DecodingError::DataCorrupted,
                            QStringLiteral("Cannot initialize %1 from invalid String value %2%3.")
                                .arg(QLatin1String(key), text, where()));
    }

    const QString& path() const { return m_path; }

private:
    QString where() const { return m_path.isEmpty() ? QString() : QStringLiteral(" in '%1'").arg(m_path); }

    const Json& m_object;
    QString m_path;
};

std::string str(const QString& s)
{
    return s.toStdString();
}

}  // namespace

QString toString(QuivyxSourceArtifactType v)
{
    return QLatin1String(artifactTypes[int(v)]);
}
QString toString(QuivyxSourceProfile v)
{
    return QLatin1String(profiles[int(v)]);
}
QString toString(QuivyxSourceDocumentState v)
{
    return QLatin1String(documentStates[int(v)]);
}
QString toString(QuivyxSourceEntryEncoding v)
{
    return QLatin1String(encodings[int(v)]);
}

std::optional<QuivyxSourceArtifactType> quivyxSourceArtifactTypeFromString(const QString& s)
{
    return fromTable<QuivyxSourceArtifactType>(s, artifactTypes);
}
std::optional<QuivyxSourceProfile> quivyxSourceProfileFromString(const QString& s)
{
    return fromTable<QuivyxSourceProfile>(s, profiles);
}
std::optional<QuivyxSourceDocumentState> quivyxSourceDocumentStateFromString(const QString& s)
{
    return fromTable<QuivyxSourceDocumentState>(s, documentStates);
}
std::optional<QuivyxSourceEntryEncoding> quivyxSourceEntryEncodingFromString(const QString& s)
{
    return fromTable<QuivyxSourceEntryEncoding>(s, encodings);
}

Json QuivyxSourceHeader::toJson() const
{
    Json json = Json::object();
    json["formatVersion"] = formatVersion;
    json["artifactType"] = str(toString(artifactType));
    json["profile"] = str(toString(profile));
    json["documentState"] = str(toString(documentState));
    json["manifest"] = Json{{"path", str(manifest.path)}, {"schemaVersion", manifest.schemaVersion}};
    Json required = Json::array();
    for (const QString& f : requiredFeatures) required.push_back(str(f));
    json["requiredFeatures"] = required;
    Json optionalList = Json::array();
    for (const QString& f : optionalFeatures) optionalList.push_back(str(f));
    json["optionalFeatures"] = optionalList;
    json["serialization"] = Json{
        {"pathSeparator", str(serialization.pathSeparator)},
        {"pathNormalization", str(serialization.pathNormalization)},
        {"textLineEndings", str(serialization.textLineEndings)},
        {"binaryEncoding", str(serialization.binaryEncoding)},
    };
    json["entryCount"] = entryCount;
    if (totalDecodedBytes) json["totalDecodedBytes"] = *totalDecodedBytes;
    Json list = Json::array();
    for (const QuivyxSourceEntryDescriptor& e : entries) {
        Json entry = Json::object();
        entry["path"] = str(e.path);
        entry["role"] = str(e.role);
        entry["mediaType"] = str(e.mediaType);
        entry["encoding"] = str(toString(e.encoding));
        if (e.decodedSize) entry["decodedSize"] = *e.decodedSize;
        if (e.sha256) entry["sha256"] = str(*e.sha256);
        list.push_back(std::move(entry));
    }
    json["entries"] = std::move(list);
    if (integrity)
        json["integrity"] =
            Json{{"algorithm", str(integrity->algorithm)}, {"bundleDigest", str(integrity->bundleDigest)}};
    return json;
}

QuivyxSourceHeader QuivyxSourceHeader::fromJson(const Json& json)
{
    if (!json.is_object())
        throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("Expected an object for the header."));
    const Decoder d(json, {});
    QuivyxSourceHeader h;
    h.formatVersion = d.integer(d.required("formatVersion"), "formatVersion");
    h.artifactType = d.enumeration<QuivyxSourceArtifactType>(d.required("artifactType"), "artifactType", artifactTypes);
    h.profile = d.enumeration<QuivyxSourceProfile>(d.required("profile"), "profile", profiles);
    h.documentState =
        d.enumeration<QuivyxSourceDocumentState>(d.required("documentState"), "documentState", documentStates);
    {
        const Decoder m = d.nested(d.required("manifest"), "manifest");
        h.manifest.path = m.string(m.required("path"), "path");
        h.manifest.schemaVersion = m.integer(m.required("schemaVersion"), "schemaVersion");
    }
    h.requiredFeatures = d.strings(d.required("requiredFeatures"), "requiredFeatures");
    h.optionalFeatures = d.strings(d.required("optionalFeatures"), "optionalFeatures");
    {
        const Decoder s = d.nested(d.required("serialization"), "serialization");
        h.serialization.pathSeparator = s.string(s.required("pathSeparator"), "pathSeparator");
        h.serialization.pathNormalization = s.string(s.required("pathNormalization"), "pathNormalization");
        h.serialization.textLineEndings = s.string(s.required("textLineEndings"), "textLineEndings");
        h.serialization.binaryEncoding = s.string(s.required("binaryEncoding"), "binaryEncoding");
    }
    h.entryCount = d.integer(d.required("entryCount"), "entryCount");
    if (const Json* total = d.optional("totalDecodedBytes"))
        h.totalDecodedBytes = d.integer(*total, "totalDecodedBytes");
    const Json& entries = d.required("entries");
    if (!entries.is_array()) d.mismatch("entries", "an array");
    int index = 0;
    for (const Json& value : entries) {
        const QByteArray key = "entries[" + QByteArray::number(index++) + "]";
        const Decoder e = d.nested(value, key.constData());
        QuivyxSourceEntryDescriptor entry;
        entry.path = e.string(e.required("path"), "path");
        entry.role = e.string(e.required("role"), "role");
        entry.mediaType = e.string(e.required("mediaType"), "mediaType");
        entry.encoding = e.enumeration<QuivyxSourceEntryEncoding>(e.required("encoding"), "encoding", encodings);
        if (const Json* size = e.optional("decodedSize")) entry.decodedSize = e.integer(*size, "decodedSize");
        if (const Json* digest = e.optional("sha256")) entry.sha256 = e.string(*digest, "sha256");
        h.entries.append(std::move(entry));
    }
    if (const Json* integrity = d.optional("integrity")) {
        const Decoder i = d.nested(*integrity, "integrity");
        h.integrity = QuivyxSourceIntegrity{i.string(i.required("algorithm"), "algorithm"),
                                            i.string(i.required("bundleDigest"), "bundleDigest")};
    }
    return h;
}
