#include "foundation/Json.h"

#include "foundation/Text.h"

#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <string>

namespace JsonCoding {

namespace {
// 2001-01-01T00:00:00Z in Unix seconds.
constexpr double referenceEpoch = 978307200.0;
}  // namespace

std::optional<Json> parse(const QByteArray& data)
{
    Json value = Json::parse(data.constData(), data.constData() + data.size(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<OrderedJson> parseOrdered(const QByteArray& data)
{
    OrderedJson value = OrderedJson::parse(data.constData(), data.constData() + data.size(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

Json parseOrThrow(const QByteArray& data)
{
    auto value = parse(data);
    if (!value) throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("The given data was not valid JSON."));
    return *value;
}

const Json* find(const Json& obj, Keys keys)
{
    if (!obj.is_object()) return nullptr;
    for (const char* key : keys) {
        auto it = obj.find(key);
        if (it != obj.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

void throwKeyNotFound(const char* key)
{
    throw DecodingError(DecodingError::KeyNotFound,
                        QStringLiteral("No value associated with key \"%1\".").arg(QString::fromUtf8(key)));
}

void throwValueNotFound(const char* key)
{
    throw DecodingError(
        DecodingError::ValueNotFound,
        QStringLiteral("Expected a value for key \"%1\" but found null instead.").arg(QString::fromUtf8(key)));
}

void throwTypeMismatch(const char* key, const char* expected)
{
    throw DecodingError(DecodingError::TypeMismatch,
                        QStringLiteral("Expected to decode %1 for key \"%2\" but found another type instead.")
                            .arg(QString::fromUtf8(expected), QString::fromUtf8(key)));
}

void requireObject(const Json& obj)
{
    if (!obj.is_object())
        throw DecodingError(DecodingError::TypeMismatch,
                            QStringLiteral("Expected to decode Dictionary but found another type instead."));
}

double toReferenceSeconds(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - referenceEpoch;
}

QDateTime fromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + referenceEpoch) * 1000.0)), Qt::UTC);
}

QString toIso8601(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> fromIso8601(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid()) date = QDateTime::fromString(text, Qt::ISODate);
    // A time without a zone is not ISO 8601 as Swift writes it.
    if (!date.isValid() || date.timeSpec() == Qt::LocalTime) return std::nullopt;
    return date.toUTC();
}

QString toBase64(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64());
}

std::optional<QByteArray> fromBase64(const QString& text)
{
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return result.decoded;
}

void appendString(std::string& out, std::string_view s, bool escapeSlashes)
{
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += escapeSlashes ? "\\/" : "/"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

namespace {

// UTF-16 code-unit order, as Swift compares keys.
bool utf16Less(const std::string& a, const std::string& b)
{
    const QString qa = QString::fromStdString(a), qb = QString::fromStdString(b);
    return std::lexicographical_compare(qa.begin(), qa.end(), qb.begin(), qb.end(),
                                        [](QChar x, QChar y) { return x.unicode() < y.unicode(); });
}

template <typename J>
void write(std::string& out, const J& v, const Format& f, int depth)
{
    auto newline = [&](int d) {
        out += '\n';
        out.append(size_t(d) * 2, ' ');
    };
    switch (v.type()) {
    case nlohmann::detail::value_t::object: {
        if (v.empty()) {
            out += "{}";
            return;
        }
        std::vector<std::pair<std::string, const J*>> items;
        for (auto it = v.begin(); it != v.end(); ++it) items.emplace_back(it.key(), &it.value());
        if (f.sortedKeys)
            std::stable_sort(items.begin(), items.end(),
                             [](const auto& a, const auto& b) { return utf16Less(a.first, b.first); });
        out += '{';
        bool first = true;
        for (const auto& [key, value] : items) {
            if (!first) out += ',';
            first = false;
            if (f.pretty) newline(depth + 1);
            appendString(out, key, f.escapeSlashes);
            out += f.pretty ? " : " : ":";
            write(out, *value, f, depth + 1);
        }
        if (f.pretty) newline(depth);
        out += '}';
        return;
    }
    case nlohmann::detail::value_t::array: {
        if (v.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ',';
            first = false;
            if (f.pretty) newline(depth + 1);
            write(out, e, f, depth + 1);
        }
        if (f.pretty) newline(depth);
        out += ']';
        return;
    }
    case nlohmann::detail::value_t::string:
        appendString(out, v.template get_ref<const std::string&>(), f.escapeSlashes);
        return;
    case nlohmann::detail::value_t::number_float: {
        // Swift writes a double as its description without a trailing ".0".
        QString text = Text::swiftDouble(v.template get<double>());
        if (text.endsWith(QLatin1String(".0"))) text.chop(2);
        out += text.toStdString();
        return;
    }
    default: out += v.dump(); return;
    }
}

}  // namespace

QByteArray encode(const OrderedJson& value, Format format)
{
    std::string out;
    write(out, value, format, 0);
    return QByteArray::fromStdString(out);
}

QByteArray encode(const Json& value, Format format)
{
    std::string out;
    write(out, value, format, 0);
    return QByteArray::fromStdString(out);
}

Json fromVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return nullptr;
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: return value.toString().toStdString();
    case QMetaType::QByteArray: return toBase64(value.toByteArray()).toStdString();
    case QMetaType::QDateTime: return toIso8601(value.toDateTime()).toStdString();
    case QMetaType::QUrl: return value.toUrl().toString().toStdString();
    case QMetaType::QStringList: {
        Json a = Json::array();
        for (const QString& s : value.toStringList()) a.push_back(s.toStdString());
        return a;
    }
    case QMetaType::QVariantList: {
        Json a = Json::array();
        for (const QVariant& e : value.toList()) a.push_back(fromVariant(e));
        return a;
    }
    case QMetaType::QVariantMap: {
        Json o = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) o[it.key().toStdString()] = fromVariant(it.value());
        return o;
    }
    case QMetaType::QVariantHash: {
        Json o = Json::object();
        const QVariantHash hash = value.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it) o[it.key().toStdString()] = fromVariant(it.value());
        return o;
    }
    default:
        if (value.canConvert<QString>()) return value.toString().toStdString();
        return nullptr;
    }
}

QVariant toVariant(const Json& value)
{
    switch (value.type()) {
    case nlohmann::detail::value_t::null: return QVariant::fromValue(nullptr);
    case nlohmann::detail::value_t::boolean: return value.get<bool>();
    case nlohmann::detail::value_t::number_integer: return QVariant(qint64(value.get<qint64>()));
    case nlohmann::detail::value_t::number_unsigned: {
        const auto u = value.get<quint64>();
        return u <= quint64(std::numeric_limits<qint64>::max()) ? QVariant(qint64(u)) : QVariant(u);
    }
    case nlohmann::detail::value_t::number_float: return value.get<double>();
    case nlohmann::detail::value_t::string: return QString::fromStdString(value.get_ref<const std::string&>());
    case nlohmann::detail::value_t::array: {
        QVariantList list;
        for (const auto& e : value) list.append(toVariant(e));
        return list;
    }
    case nlohmann::detail::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return map;
    }
    default: return {};
    }
}

}  // namespace JsonCoding
