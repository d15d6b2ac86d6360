#include "ui/webhost/WebHostProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include <initializer_list>
#include <utility>

namespace {

enum class WebHostFieldKind { string, number, boolean, object, array, any };

struct WebHostField {
    const char* name;
    WebHostFieldKind kind;
    bool required = true;
};

using WebHostSchema = std::pair<const char*, std::initializer_list<WebHostField>>;

bool webHostFieldMatches(const QJsonValue& value, WebHostFieldKind kind)
{
    switch (kind) {
    case WebHostFieldKind::string: return value.isString();
    case WebHostFieldKind::number: return value.isDouble();
    case WebHostFieldKind::boolean: return value.isBool();
    case WebHostFieldKind::object: return value.isObject();
    case WebHostFieldKind::array: return value.isArray();
    case WebHostFieldKind::any: return !value.isUndefined();
    }
    return false;
}

std::optional<QString> webHostCheck(const QJsonObject& message, std::initializer_list<WebHostSchema> schemas)
{
    const QString type = message.value(QStringLiteral("type")).toString();
    for (const auto& [name, fields] : schemas) {
        if (type != QLatin1String(name)) continue;
        for (auto it = message.begin(); it != message.end(); ++it) {
            if (it.key() == QLatin1String("type")) continue;
            bool known = false;
            for (const WebHostField& field : fields) known = known || it.key() == QLatin1String(field.name);
            if (!known) return QStringLiteral("%1: unexpected field %2").arg(type, it.key());
        }
        for (const WebHostField& field : fields) {
            const QJsonValue value = message.value(QLatin1String(field.name));
            if (value.isUndefined() && !field.required) continue;
            if (!webHostFieldMatches(value, field.kind))
                return QStringLiteral("%1: field %2 missing or of another kind").arg(type, QLatin1String(field.name));
        }
        return std::nullopt;
    }
    return QStringLiteral("unknown message type \"%1\"").arg(type.left(64));
}

}  // namespace

namespace WebHostProtocol {

QByteArray encode(const QJsonObject& message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    QByteArray frame(headerSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size() + 2), frame.data());
    qToBigEndian<quint16>(version, frame.data() + 4);
    return frame + body;
}

QByteArray encode(const QString& type, QJsonObject fields)
{
    fields.insert(QStringLiteral("type"), type);
    return encode(fields);
}

void FrameReader::append(const QByteArray& bytes)
{
    if (m_error == Error::none) m_buffer.append(bytes);
}

std::optional<QJsonObject> FrameReader::next()
{
    if (m_error != Error::none || m_buffer.size() < 4) return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    // Known from the first bytes: nothing more of such a frame is kept.
    if (length > quint32(maxFrameSize) || length < 2) {
        m_error = length < 2 ? Error::malformed : Error::oversized;
        m_buffer.clear();
        return std::nullopt;
    }
    if (m_buffer.size() < headerSize) return std::nullopt;
    if (qFromBigEndian<quint16>(m_buffer.constData() + 4) != version) {
        m_error = Error::wrongVersion;
        m_buffer.clear();
        return std::nullopt;
    }
    if (m_buffer.size() < qsizetype(4 + length)) return std::nullopt;
    const QByteArray body = m_buffer.mid(headerSize, length - 2);
    m_buffer.remove(0, 4 + length);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
        !document.object().value(QStringLiteral("type")).isString()) {
        m_error = Error::malformed;
        m_buffer.clear();
        return std::nullopt;
    }
    return document.object();
}

QString FrameReader::describe(Error error)
{
    switch (error) {
    case Error::none: return QString();
    case Error::oversized: return QStringLiteral("a message above the size cap");
    case Error::wrongVersion: return QStringLiteral("a message of another version");
    case Error::malformed: return QStringLiteral("a malformed message");
    }
    return QString();
}

std::optional<QString> checkFromHost(const QJsonObject& message)
{
    using K = WebHostFieldKind;
    return webHostCheck(message, {
                                     {"hello", {{"pid", K::number}}},
                                     {"pong", {{"serial", K::number}}},
                                     // A page's API call the window does not answer itself.
                                     {"call", {{"window", K::string}, {"call", K::number}, {"body", K::object}}},
                                     {"loaded", {{"window", K::string}, {"ok", K::boolean}}},
                                     {"closed", {{"window", K::string}}},
                                     // The native window that shows it.
                                     {"shown", {{"window", K::string}, {"wid", K::number}}},
                                     // A page's file input: the shell shows the panel.
                                     {"choose",
                                      {{"window", K::string},
                                       {"request", K::number},
                                       {"multiple", K::boolean},
                                       {"directories", K::boolean}}},
                                     // Our own pages (LocalPageWidget), by page identifier.
                                     {"pageWindow", {{"page", K::string}, {"wid", K::number}}},
                                     {"pageMessage", {{"page", K::string}, {"bridge", K::string}, {"body", K::any}}},
                                     {"pageLoaded", {{"page", K::string}, {"ok", K::boolean}}},
                                     {"pageEnded", {{"page", K::string}}},
                                     {"evaluated",
                                      {{"request", K::number},
                                       {"value", K::string, false},
                                       {"error", K::string, false}}},
                                 });
}

std::optional<QString> checkFromShell(const QJsonObject& message)
{
    using K = WebHostFieldKind;
    return webHostCheck(message, {
                                     {"welcome", {}},
                                     {"ping", {{"serial", K::number}}},
                                     {"display",
                                      {{"window", K::string},
                                       {"plugin", K::string},
                                       {"folder", K::string, false},
                                       {"name", K::string},
                                       {"html", K::string},
                                       {"options", K::object},
                                       {"context", K::object}}},
                                     {"evaluate",
                                      {{"window", K::string}, {"script", K::string}, {"request", K::number, false}}},
                                     {"close", {{"window", K::string}}},
                                     {"hold", {{"window", K::string}, {"on", K::boolean}}},
                                     {"answer",
                                      {{"window", K::string},
                                       {"call", K::number},
                                       {"result", K::string, false},
                                       {"error", K::string, false}}},
                                     {"chosen", {{"window", K::string}, {"request", K::number}, {"paths", K::array}}},
                                     {"warmUp", {}},
                                     {"page", {{"page", K::string}, {"folder", K::string}, {"bridges", K::array}}},
                                     {"pageScript", {{"page", K::string}, {"script", K::string}}},
                                     {"pageLoad", {{"page", K::string}, {"path", K::string}, {"fragment", K::string}}},
                                     {"pageEvaluate", {{"page", K::string}, {"script", K::string}}},
                                     {"pageStop", {{"page", K::string}}},
                                     {"pageClose", {{"page", K::string}}},
                                 });
}

}  // namespace WebHostProtocol
