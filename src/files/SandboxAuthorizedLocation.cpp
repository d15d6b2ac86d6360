#include "files/SandboxAuthorizedLocation.h"

#include "foundation/Uuid.h"

OrderedJson SandboxAuthorizedLocation::toJson() const
{
    OrderedJson j;
    j["id"] = id.toUpper().toStdString();
    j["displayPath"] = displayPath.toStdString();
    j["bookmarkData"] = bookmarkData.toBase64().toStdString();
    if (requestingPluginIdentifier) j["pluginIdentifier"] = requestingPluginIdentifier->toStdString();
    return j;
}

std::optional<SandboxAuthorizedLocation> SandboxAuthorizedLocation::fromJson(const Json& j)
{
    if (!j.is_object()) return std::nullopt;
    const auto id = j.find("id"), path = j.find("displayPath"), data = j.find("bookmarkData");
    if (id == j.end() || path == j.end() || data == j.end() || !id->is_string() || !path->is_string() ||
        !data->is_string())
        return std::nullopt;
    SandboxAuthorizedLocation l;
    l.id = QString::fromStdString(id->get<std::string>());
    if (!Uuid::isValid(l.id)) return std::nullopt;
    l.id = l.id.toUpper();
    l.displayPath = QString::fromStdString(path->get<std::string>());
    const QByteArray b64 = QByteArray::fromStdString(data->get<std::string>());
    const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    l.bookmarkData = *decoded;
    if (const auto plugin = j.find("pluginIdentifier"); plugin != j.end()) {
        if (!plugin->is_string()) return std::nullopt;
        l.requestingPluginIdentifier = QString::fromStdString(plugin->get<std::string>());
    }
    return l;
}

QByteArray SandboxAuthorizedLocation::encodeList(const QList<SandboxAuthorizedLocation>& list)
{
    OrderedJson arr = OrderedJson::array();
    for (const auto& l : list) arr.push_back(l.toJson());
    const std::string s = arr.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

std::optional<QList<SandboxAuthorizedLocation>> SandboxAuthorizedLocation::decodeList(const QByteArray& data)
{
    try {
        const Json j = Json::parse(data.constData(), data.constData() + data.size());
        if (!j.is_array()) return std::nullopt;
        QList<SandboxAuthorizedLocation> out;
        for (const auto& e : j) {
            auto l = fromJson(e);
            if (!l) return std::nullopt;
            out.append(*l);
        }
        return out;
    } catch (...) {
        return std::nullopt;
    }
}
