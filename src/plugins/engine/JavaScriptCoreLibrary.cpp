#include "plugins/engine/JavaScriptCoreLibrary.h"

#include "foundation/OnDemandLibrary.h"

#include <JavaScriptCore/JavaScript.h>

#include <QStringList>

#include <atomic>

// Every engine function the plug-in runtime, its tests and benchmarks call: (result, name,
// parameters, arguments).
#define QUIVYX_JSC_FUNCTIONS(X)                                                                                        \
    X(JSClassRef, JSClassCreate, (const JSClassDefinition* definition), (definition))                                  \
    X(JSObjectRef, JSContextGetGlobalObject, (JSContextRef ctx), (ctx))                                                \
    X(JSContextGroupRef, JSContextGroupCreate, (), ())                                                                 \
    X(void, JSContextGroupRelease, (JSContextGroupRef group), (group))                                                 \
    X(JSValueRef, JSEvaluateScript,                                                                                    \
      (JSContextRef ctx, JSStringRef script, JSObjectRef thisObject, JSStringRef sourceURL, int startingLineNumber,    \
       JSValueRef* exception),                                                                                         \
      (ctx, script, thisObject, sourceURL, startingLineNumber, exception))                                             \
    X(void, JSGarbageCollect, (JSContextRef ctx), (ctx))                                                               \
    X(JSGlobalContextRef, JSGlobalContextCreate, (JSClassRef globalObjectClass), (globalObjectClass))                  \
    X(JSGlobalContextRef, JSGlobalContextCreateInGroup, (JSContextGroupRef group, JSClassRef globalObjectClass),       \
      (group, globalObjectClass))                                                                                      \
    X(void, JSGlobalContextRelease, (JSGlobalContextRef ctx), (ctx))                                                   \
    X(JSValueRef, JSObjectCallAsFunction,                                                                              \
      (JSContextRef ctx, JSObjectRef object, JSObjectRef thisObject, size_t argumentCount,                             \
       const JSValueRef arguments[], JSValueRef* exception),                                                           \
      (ctx, object, thisObject, argumentCount, arguments, exception))                                                  \
    X(JSPropertyNameArrayRef, JSObjectCopyPropertyNames, (JSContextRef ctx, JSObjectRef object), (ctx, object))        \
    X(void*, JSObjectGetPrivate, (JSObjectRef object), (object))                                                       \
    X(JSValueRef, JSObjectGetProperty,                                                                                 \
      (JSContextRef ctx, JSObjectRef object, JSStringRef propertyName, JSValueRef * exception),                        \
      (ctx, object, propertyName, exception))                                                                          \
    X(JSValueRef, JSObjectGetPropertyAtIndex,                                                                          \
      (JSContextRef ctx, JSObjectRef object, unsigned propertyIndex, JSValueRef* exception),                           \
      (ctx, object, propertyIndex, exception))                                                                         \
    X(bool, JSObjectIsFunction, (JSContextRef ctx, JSObjectRef object), (ctx, object))                                 \
    X(JSObjectRef, JSObjectMake, (JSContextRef ctx, JSClassRef jsClass, void* data), (ctx, jsClass, data))             \
    X(JSObjectRef, JSObjectMakeArray,                                                                                  \
      (JSContextRef ctx, size_t argumentCount, const JSValueRef arguments[], JSValueRef* exception),                   \
      (ctx, argumentCount, arguments, exception))                                                                      \
    X(JSObjectRef, JSObjectMakeFunctionWithCallback,                                                                   \
      (JSContextRef ctx, JSStringRef name, JSObjectCallAsFunctionCallback callAsFunction),                             \
      (ctx, name, callAsFunction))                                                                                     \
    X(void, JSObjectSetProperty,                                                                                       \
      (JSContextRef ctx, JSObjectRef object, JSStringRef propertyName, JSValueRef value,                               \
       JSPropertyAttributes attributes, JSValueRef * exception),                                                       \
      (ctx, object, propertyName, value, attributes, exception))                                                       \
    X(size_t, JSPropertyNameArrayGetCount, (JSPropertyNameArrayRef array), (array))                                    \
    X(JSStringRef, JSPropertyNameArrayGetNameAtIndex, (JSPropertyNameArrayRef array, size_t index), (array, index))    \
    X(void, JSPropertyNameArrayRelease, (JSPropertyNameArrayRef array), (array))                                       \
    X(JSStringRef, JSStringCreateWithCharacters, (const JSChar* chars, size_t numChars), (chars, numChars))            \
    X(JSStringRef, JSStringCreateWithUTF8CString, (const char* string), (string))                                      \
    X(const JSChar*, JSStringGetCharactersPtr, (JSStringRef string), (string))                                         \
    X(size_t, JSStringGetLength, (JSStringRef string), (string))                                                       \
    X(void, JSStringRelease, (JSStringRef string), (string))                                                           \
    X(JSType, JSValueGetType, (JSContextRef ctx, JSValueRef value), (ctx, value))                                      \
    X(bool, JSValueIsArray, (JSContextRef ctx, JSValueRef value), (ctx, value))                                        \
    X(bool, JSValueIsBoolean, (JSContextRef ctx, JSValueRef value), (ctx, value))                                      \
    X(bool, JSValueIsNull, (JSContextRef ctx, JSValueRef value), (ctx, value))                                         \
    X(bool, JSValueIsObject, (JSContextRef ctx, JSValueRef value), (ctx, value))                                       \
    X(bool, JSValueIsObjectOfClass, (JSContextRef ctx, JSValueRef value, JSClassRef jsClass), (ctx, value, jsClass))   \
    X(bool, JSValueIsString, (JSContextRef ctx, JSValueRef value), (ctx, value))                                       \
    X(bool, JSValueIsUndefined, (JSContextRef ctx, JSValueRef value), (ctx, value))                                    \
    X(JSValueRef, JSValueMakeBoolean, (JSContextRef ctx, bool boolean), (ctx, boolean))                                \
    X(JSValueRef, JSValueMakeNull, (JSContextRef ctx), (ctx))                                                          \
    X(JSValueRef, JSValueMakeNumber, (JSContextRef ctx, double number), (ctx, number))                                 \
    X(JSValueRef, JSValueMakeString, (JSContextRef ctx, JSStringRef string), (ctx, string))                            \
    X(JSValueRef, JSValueMakeUndefined, (JSContextRef ctx), (ctx))                                                     \
    X(void, JSValueProtect, (JSContextRef ctx, JSValueRef value), (ctx, value))                                        \
    X(bool, JSValueToBoolean, (JSContextRef ctx, JSValueRef value), (ctx, value))                                      \
    X(double, JSValueToNumber, (JSContextRef ctx, JSValueRef value, JSValueRef * exception), (ctx, value, exception))  \
    X(JSObjectRef, JSValueToObject, (JSContextRef ctx, JSValueRef value, JSValueRef * exception),                      \
      (ctx, value, exception))                                                                                         \
    X(JSStringRef, JSValueToStringCopy, (JSContextRef ctx, JSValueRef value, JSValueRef * exception),                  \
      (ctx, value, exception))                                                                                         \
    X(void, JSValueUnprotect, (JSContextRef ctx, JSValueRef value), (ctx, value))

namespace {

struct JavaScriptCoreEntries {
#define QUIVYX_JSC_ENTRY(result, name, parameters, arguments) decltype(&::name) name = nullptr;
    QUIVYX_JSC_FUNCTIONS(QUIVYX_JSC_ENTRY)
#undef QUIVYX_JSC_ENTRY
};

JavaScriptCoreEntries g_javaScriptCoreEntries;
std::atomic<bool> g_javaScriptCoreLoaded{false};

OnDemandLibrary& javaScriptCoreLibrary()
{
    static OnDemandLibrary library(QStringLiteral(QUIVYX_JSC_SONAME), QStringLiteral("plug-in scripts"));
    return library;
}

bool javaScriptCoreResolve()
{
    OnDemandLibrary& library = javaScriptCoreLibrary();
    if (!library.load()) return false;
    QStringList missing;
#define QUIVYX_JSC_RESOLVE(result, name, parameters, arguments)                                                        \
    g_javaScriptCoreEntries.name = reinterpret_cast<decltype(&::name)>(library.symbol(#name));                         \
    if (!g_javaScriptCoreEntries.name) missing << QStringLiteral(#name);
    QUIVYX_JSC_FUNCTIONS(QUIVYX_JSC_RESOLVE)
#undef QUIVYX_JSC_RESOLVE
    if (missing.isEmpty()) return true;
    const QString line = QStringLiteral("Quivyx: %1 lacks %2, so plug-in scripts are unavailable")
                             .arg(library.fileName(), missing.join(u' '));
    qWarning("%s", qPrintable(line));
    return false;
}

// The answer of an engine call without the engine: null, false, zero.
template <class Result>
Result javaScriptCoreNone()
{
    return Result();
}
template <>
void javaScriptCoreNone<void>()
{}

}  // namespace

namespace JavaScriptCoreLibrary {

bool load()
{
    if (g_javaScriptCoreLoaded.load(std::memory_order_acquire)) return true;
    static const bool loaded = javaScriptCoreResolve();
    if (loaded) g_javaScriptCoreLoaded.store(true, std::memory_order_release);
    return loaded;
}

bool isLoaded()
{
    return g_javaScriptCoreLoaded.load(std::memory_order_acquire);
}

QString fileName()
{
    return javaScriptCoreLibrary().fileName();
}

}  // namespace JavaScriptCoreLibrary

extern "C" {
// The engine's one data symbol: a class definition with every field empty (zero).
const JSClassDefinition kJSClassDefinitionEmpty = {};

#define QUIVYX_JSC_FORWARD(result, name, parameters, arguments)                                                        \
    result name parameters                                                                                             \
    {                                                                                                                  \
        return JavaScriptCoreLibrary::load() ? g_javaScriptCoreEntries.name arguments : javaScriptCoreNone<result>();  \
    }
QUIVYX_JSC_FUNCTIONS(QUIVYX_JSC_FORWARD)
#undef QUIVYX_JSC_FORWARD
}
