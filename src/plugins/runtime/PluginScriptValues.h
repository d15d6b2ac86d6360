#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <QString>
#include <QVariant>

// Conversions between script values and the plain values the host API reads. Only on the thread
// that owns the context.
namespace PluginScriptValues {

// Bounds of one conversion of a script object: deeper nesting, more values in all, or a value
// met again on its own path (a cycle) are left out, never followed.
struct Limits {
    int maximumDepth = 32;
    int maximumValues = 100000;
};

class String {
public:
    explicit String(const QString& text);
    explicit String(const char* latin1) : m_string(JSStringCreateWithUTF8CString(latin1)) {}
    ~String() { JSStringRelease(m_string); }
    String(const String&) = delete;
    String& operator=(const String&) = delete;
    JSStringRef get() const { return m_string; }
    operator JSStringRef() const { return m_string; }

private:
    JSStringRef m_string;
};

QString fromJS(JSStringRef string);
// Text argument: absent, undefined and null read as the empty text; anything else through the
// engine's string conversion (a throwing toString reads as the empty text).
QString text(JSContextRef ctx, JSValueRef value);
bool isString(JSContextRef ctx, JSValueRef value);
// undefined: an invalid QVariant; null: a null std::nullptr_t; numbers: double; objects: maps of
// their own enumerable properties; arrays: lists. Functions and symbols are left out.
QVariant toVariant(JSContextRef ctx, JSValueRef value, const Limits& limits = {});
JSValueRef fromVariant(JSContextRef ctx, const QVariant& value);

JSValueRef property(JSContextRef ctx, JSObjectRef object, const char* name);
void setProperty(JSContextRef ctx, JSObjectRef object, const char* name, JSValueRef value,
                 JSPropertyAttributes attributes = kJSPropertyAttributeNone);
JSObjectRef globalObject(JSContextRef ctx);

QVariant nullValue();
bool isNull(const QVariant& value);

// Text already checked to be valid UTF-8, carried as its bytes until it becomes a script string,
// so that a long streamed body is neither widened to UTF-16 nor copied again on the way.
// fromVariant turns it into a string holding exactly these characters (a leading byte order mark
// included).
struct UTF8Text {
    QByteArray bytes;
};
JSValueRef fromUTF8(JSContextRef ctx, const QByteArray& bytes);

}  // namespace PluginScriptValues

Q_DECLARE_METATYPE(PluginScriptValues::UTF8Text)
