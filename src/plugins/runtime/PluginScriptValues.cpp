#include "plugins/runtime/PluginScriptValues.h"

#include <QSet>
#include <QStringDecoder>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace PluginScriptValues {

String::String(const QString& text)
    : m_string(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.utf16()), size_t(text.size())))
{}

QString fromJS(JSStringRef string)
{
    if (!string) return QString();
    return QString(reinterpret_cast<const QChar*>(JSStringGetCharactersPtr(string)),
                   qsizetype(JSStringGetLength(string)));
}

QString text(JSContextRef ctx, JSValueRef value)
{
    if (!value || JSValueIsUndefined(ctx, value) || JSValueIsNull(ctx, value)) return QString();
    JSValueRef exception = nullptr;
    JSStringRef string = JSValueToStringCopy(ctx, value, &exception);
    if (!string) return QString();
    QString result = exception ? QString() : fromJS(string);
    JSStringRelease(string);
    return result;
}

bool isString(JSContextRef ctx, JSValueRef value)
{
    return value && JSValueIsString(ctx, value);
}

QVariant nullValue()
{
    return QVariant::fromValue(nullptr);
}

bool isNull(const QVariant& value)
{
    return value.typeId() == QMetaType::Nullptr;
}

namespace {

struct Walker {
    JSContextRef ctx;
    Limits limits;
    int values = 0;
    QSet<JSObjectRef> path;

    QVariant walk(JSValueRef value, int depth)
    {
        if (++values > limits.maximumValues) return QVariant();
        switch (JSValueGetType(ctx, value)) {
        case kJSTypeUndefined: return QVariant();
        case kJSTypeNull: return nullValue();
        case kJSTypeBoolean: return JSValueToBoolean(ctx, value);
        case kJSTypeNumber: return JSValueToNumber(ctx, value, nullptr);
        case kJSTypeString: return text(ctx, value);
        case kJSTypeObject: break;
        default: return QVariant();  // symbols, big integers
        }
        JSObjectRef object = JSValueToObject(ctx, value, nullptr);
        if (!object || JSObjectIsFunction(ctx, object)) return QVariant();
        if (depth >= limits.maximumDepth || path.contains(object)) return QVariant();
        path.insert(object);
        QVariant result;
        if (JSValueIsArray(ctx, value)) {
            QVariantList list;
            const double length = JSValueToNumber(ctx, property(ctx, object, "length"), nullptr);
            const qint64 count = std::isfinite(length) && length > 0 ? qint64(length) : 0;
            for (qint64 i = 0; i < count && values < limits.maximumValues; ++i) {
                JSValueRef element = JSObjectGetPropertyAtIndex(ctx, object, unsigned(i), nullptr);
                list.append(element ? walk(element, depth + 1) : QVariant());
            }
            result = list;
        } else {
            QVariantMap map;
            JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(ctx, object);
            const size_t count = JSPropertyNameArrayGetCount(names);
            for (size_t i = 0; i < count && values < limits.maximumValues; ++i) {
                JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
                JSValueRef exception = nullptr;
                JSValueRef member = JSObjectGetProperty(ctx, object, name, &exception);
                if (exception || !member) continue;
                // Functions are not plain values: their keys are left out.
                if (JSValueIsObject(ctx, member) && JSObjectIsFunction(ctx, JSValueToObject(ctx, member, nullptr)))
                    continue;
                map.insert(fromJS(name), walk(member, depth + 1));
            }
            JSPropertyNameArrayRelease(names);
            result = map;
        }
        path.remove(object);
        return result;
    }
};

}  // namespace

QVariant toVariant(JSContextRef ctx, JSValueRef value, const Limits& limits)
{
    if (!value) return QVariant();
    Walker walker{ctx, limits, 0, {}};
    return walker.walk(value, 0);
}

JSValueRef fromUTF8(JSContextRef ctx, const QByteArray& bytes)
{
    // Widened here, on the script's thread, by Qt's vectorised decoder: the engine's own UTF-8
    // reading was several times slower.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    String string(decoder.decode(bytes));
    return JSValueMakeString(ctx, string);
}

JSValueRef fromVariant(JSContextRef ctx, const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<UTF8Text>())
        return fromUTF8(ctx, static_cast<const UTF8Text*>(value.constData())->bytes);
    switch (value.typeId()) {
    case QMetaType::UnknownType: return JSValueMakeUndefined(ctx);
    case QMetaType::Nullptr: return JSValueMakeNull(ctx);
    case QMetaType::Bool: return JSValueMakeBoolean(ctx, value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return JSValueMakeNumber(ctx, value.toDouble());
    case QMetaType::QString: {
        String string(value.toString());
        return JSValueMakeString(ctx, string);
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        std::vector<JSValueRef> elements;
        elements.reserve(size_t(list.size()));
        for (const QVariant& element : list) elements.push_back(fromVariant(ctx, element));
        return JSObjectMakeArray(ctx, elements.size(), elements.data(), nullptr);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            String name(it.key());
            JSObjectSetProperty(ctx, object, name, fromVariant(ctx, it.value()), kJSPropertyAttributeNone, nullptr);
        }
        return object;
    }
    default:
        if (value.canConvert<QString>()) {
            String string(value.toString());
            return JSValueMakeString(ctx, string);
        }
        return JSValueMakeUndefined(ctx);
    }
}

JSValueRef property(JSContextRef ctx, JSObjectRef object, const char* name)
{
    String key(name);
    return JSObjectGetProperty(ctx, object, key, nullptr);
}

void setProperty(JSContextRef ctx, JSObjectRef object, const char* name, JSValueRef value,
                 JSPropertyAttributes attributes)
{
    String key(name);
    JSObjectSetProperty(ctx, object, key, value, attributes, nullptr);
}

JSObjectRef globalObject(JSContextRef ctx)
{
    return JSContextGetGlobalObject(ctx);
}

}  // namespace PluginScriptValues
