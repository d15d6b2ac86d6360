#include <QHash>

#include "plugins/runtime/PluginAPIAIExports.h"
#include "plugins/runtime/PluginHostCore.h"
#include "plugins/runtime/PluginScriptValues.h"

namespace JS = PluginScriptValues;

namespace {

// What a call gives back while it is not offered on this system, and what a denied call gives:
// the neutral value of its result, or for calls with callbacks one error through the last one.
enum class PluginExportResult { none, text, textOrUndefined, boolean, object, array, errorCallback };

using PluginExportHandle = std::shared_ptr<PluginAPI>;

JSClassRef pluginExportAPIClass();
JSClassRef pluginExportConfigurationClass();

PluginAPI* pluginExportAPI(JSContextRef ctx, JSObjectRef self)
{
    if (!self) return nullptr;
    if (!JSValueIsObjectOfClass(ctx, self, pluginExportAPIClass()) &&
        !JSValueIsObjectOfClass(ctx, self, pluginExportConfigurationClass()))
        return nullptr;
    auto* handle = static_cast<PluginExportHandle*>(JSObjectGetPrivate(self));
    return handle ? handle->get() : nullptr;
}

void pluginExportFinalize(JSObjectRef object)
{
    // Only the counted handle goes; the object it names never calls back into the engine here.
    delete static_cast<PluginExportHandle*>(JSObjectGetPrivate(object));
}

struct PluginExportArguments {
    JSContextRef ctx;
    size_t count;
    const JSValueRef* values;

    JSValueRef at(size_t i) const { return i < count ? values[i] : nullptr; }
    QString text(size_t i) const { return JS::text(ctx, at(i)); }
    QVariant value(size_t i) const { return at(i) ? JS::toVariant(ctx, at(i)) : QVariant(); }
    // Left out (undefined or null): absent.
    std::optional<QVariantMap> optionalObject(size_t i) const
    {
        if (!at(i) || JSValueIsUndefined(ctx, at(i)) || JSValueIsNull(ctx, at(i))) return std::nullopt;
        return object(i);
    }
    PluginCallbackID callback(size_t i) const
    {
        PluginHostCore* core = PluginHostCore::current();
        return core ? core->retainCallback(at(i)) : 0;
    }
    QVariantMap object(size_t i) const
    {
        const QVariant v = value(i);
        return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
    }
};

JSValueRef pluginExportText(JSContextRef ctx, const QString& text)
{
    JS::String string(text);
    return JSValueMakeString(ctx, string);
}

JSValueRef pluginExportOptionalText(JSContextRef ctx, const std::optional<QString>& text)
{
    return text ? pluginExportText(ctx, *text) : JSValueMakeUndefined(ctx);
}

#define PLUGIN_EXPORT(name)                                                                                            \
    JSValueRef pluginExport_##name(JSContextRef ctx, JSObjectRef, JSObjectRef self, size_t argc,                       \
                                   const JSValueRef argv[], JSValueRef*)                                               \
    {                                                                                                                  \
        PluginAPI* api = pluginExportAPI(ctx, self);                                                                   \
        if (!api) return JSValueMakeUndefined(ctx);                                                                    \
        const PluginExportArguments args{ctx, argc, argv};                                                             \
        (void)args;                                                                                                    \
        return pluginExportBody_##name(ctx, *api, args);                                                               \
    }

#define PLUGIN_EXPORT_BODY(name)                                                                                       \
    JSValueRef pluginExportBody_##name(JSContextRef ctx, PluginAPI& api, const PluginExportArguments& args)

PLUGIN_EXPORT_BODY(isSandboxed)
{
    return JSValueMakeBoolean(ctx, PluginAPI::isSandboxed());
}
PLUGIN_EXPORT(isSandboxed)

PLUGIN_EXPORT_BODY(screenSize)
{
    return JS::fromVariant(ctx, api.screenSize());
}
PLUGIN_EXPORT(screenSize)

PLUGIN_EXPORT_BODY(getConfig)
{
    return pluginExportText(ctx, api.getConfig(args.text(0)));
}
PLUGIN_EXPORT(getConfig)

PLUGIN_EXPORT_BODY(setConfig)
{
    api.setConfig(args.text(0), args.text(1));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(setConfig)

PLUGIN_EXPORT_BODY(runAppleScript)
{
    return pluginExportOptionalText(ctx, api.runAppleScript(args.text(0), args.value(1)));
}
PLUGIN_EXPORT(runAppleScript)

PLUGIN_EXPORT_BODY(runShellScript)
{
    return pluginExportOptionalText(ctx, api.runShellScript(args.text(0), args.value(1)));
}
PLUGIN_EXPORT(runShellScript)

PLUGIN_EXPORT_BODY(writeToClipboard)
{
    api.writeToClipboard(args.text(0));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(writeToClipboard)

PLUGIN_EXPORT_BODY(copyImage)
{
    return JSValueMakeBoolean(ctx, api.copyImage(args.text(0), args.object(1)));
}
PLUGIN_EXPORT(copyImage)

PLUGIN_EXPORT_BODY(pasteText)
{
    api.pasteText(args.text(0));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(pasteText)

PLUGIN_EXPORT_BODY(getClipboard)
{
    return pluginExportText(ctx, api.getClipboard());
}
PLUGIN_EXPORT(getClipboard)

PLUGIN_EXPORT_BODY(showNotification)
{
    // Only a string first argument shows anything; the second may be text or options.
    const QVariant first = JS::isString(ctx, args.at(0)) ? QVariant(args.text(0)) : QVariant();
    api.showNotification(first, args.value(1));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(showNotification)

PLUGIN_EXPORT_BODY(fetch)
{
    api.fetch(args.text(0), args.optionalObject(1), args.callback(2), args.callback(3));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(fetch)

PLUGIN_EXPORT_BODY(downloadRemoteFile)
{
    api.downloadRemoteFile(args.text(0), args.optionalObject(1), args.callback(2), args.callback(3));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(downloadRemoteFile)

PLUGIN_EXPORT_BODY(materializeSelectedRemoteFiles)
{
    api.materializeSelectedRemoteFiles(args.optionalObject(0), args.callback(1), args.callback(2));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(materializeSelectedRemoteFiles)

PLUGIN_EXPORT_BODY(getFileMetadata)
{
    return JS::fromVariant(ctx, api.getFileMetadata(args.text(0)));
}
PLUGIN_EXPORT(getFileMetadata)

PLUGIN_EXPORT_BODY(readLocalFile)
{
    return pluginExportOptionalText(ctx, api.readLocalFile(args.text(0)));
}
PLUGIN_EXPORT(readLocalFile)

PLUGIN_EXPORT_BODY(readLocalTextFile)
{
    return pluginExportOptionalText(ctx, api.readLocalTextFile(args.text(0)));
}
PLUGIN_EXPORT(readLocalTextFile)

PLUGIN_EXPORT_BODY(listDirectory)
{
    return JS::fromVariant(ctx, api.listDirectory(args.text(0)));
}
PLUGIN_EXPORT(listDirectory)

PLUGIN_EXPORT_BODY(fileExists)
{
    return JSValueMakeBoolean(ctx, api.fileExists(args.text(0)));
}
PLUGIN_EXPORT(fileExists)

PLUGIN_EXPORT_BODY(directoryExists)
{
    return JSValueMakeBoolean(ctx, api.directoryExists(args.text(0)));
}
PLUGIN_EXPORT(directoryExists)

PLUGIN_EXPORT_BODY(fetchStream)
{
    return pluginExportText(ctx,
                            api.fetchStream(args.text(0), args.optionalObject(1), args.callback(2), args.callback(3)));
}
PLUGIN_EXPORT(fetchStream)

PLUGIN_EXPORT_BODY(cancelFetchStream)
{
    PluginAPI::cancelFetchStream(args.text(0));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(cancelFetchStream)

// AI, bubble and media calls, read in their own file.
#define PLUGIN_EXPORT_AI(name, target)                                                                                 \
    PLUGIN_EXPORT_BODY(name)                                                                                           \
    {                                                                                                                  \
        return PluginAPIAIExports::target(ctx, api, args.count, args.values);                                          \
    }                                                                                                                  \
    PLUGIN_EXPORT(name)
PLUGIN_EXPORT_AI(aiChat, aiChat)
PLUGIN_EXPORT_AI(aiChatStream, aiChatStream)
PLUGIN_EXPORT_AI(aiProviderProfiles, aiProviderProfiles)
PLUGIN_EXPORT_AI(aiImageModels, aiImageModels)
PLUGIN_EXPORT_AI(aiImageGenerate, aiImageGenerate)
PLUGIN_EXPORT_AI(aiVideoGenerate, aiVideoGenerate)
PLUGIN_EXPORT_AI(aiTextToSpeech, aiTextToSpeech)
PLUGIN_EXPORT_AI(aiTTS, aiTextToSpeech)
PLUGIN_EXPORT_AI(aiSpeechToText, aiSpeechToText)
PLUGIN_EXPORT_AI(aiTranscribe, aiSpeechToText)
PLUGIN_EXPORT_AI(aiSTT, aiSpeechToText)
PLUGIN_EXPORT_AI(showAIResponseBubble, showAIResponseBubble)
PLUGIN_EXPORT_AI(updateAIResponseBubble, updateAIResponseBubble)
PLUGIN_EXPORT_AI(closeAIResponseBubble, closeAIResponseBubble)
PLUGIN_EXPORT_AI(failAIResponseBubble, failAIResponseBubble)
PLUGIN_EXPORT_AI(showImage, showImage)
PLUGIN_EXPORT_AI(showVideo, showVideo)
PLUGIN_EXPORT_AI(showAudio, showAudio)
PLUGIN_EXPORT_AI(showInteractiveImage, showInteractiveImage)
PLUGIN_EXPORT_AI(updateInteractiveImage, updateInteractiveImage)
PLUGIN_EXPORT_AI(failInteractiveImage, failInteractiveImage)
PLUGIN_EXPORT_AI(showInteractiveVideo, showInteractiveVideo)
PLUGIN_EXPORT_AI(updateInteractiveVideo, updateInteractiveVideo)
PLUGIN_EXPORT_AI(failInteractiveVideo, failInteractiveVideo)
PLUGIN_EXPORT_AI(showInteractiveAudio, showInteractiveAudio)
PLUGIN_EXPORT_AI(updateInteractiveAudio, updateInteractiveAudio)
PLUGIN_EXPORT_AI(failInteractiveAudio, failInteractiveAudio)

struct PluginExportEntry {
    const char* name;
    JSObjectCallAsFunctionCallback function;  // null: not offered here
    PluginExportResult result;
};

// The exported calls in the interface's order.
const PluginExportEntry kPluginExports[] = {
    {"isSandboxed", pluginExport_isSandboxed, PluginExportResult::boolean},
    {"screenSize", pluginExport_screenSize, PluginExportResult::object},
    {"openNativeGeminiImageStudio", nullptr, PluginExportResult::none},
    {"fetch", pluginExport_fetch, PluginExportResult::errorCallback},
    {"downloadRemoteFile", pluginExport_downloadRemoteFile, PluginExportResult::errorCallback},
    {"materializeSelectedRemoteFiles", pluginExport_materializeSelectedRemoteFiles, PluginExportResult::errorCallback},
    {"fetchStream", pluginExport_fetchStream, PluginExportResult::text},
    {"cancelFetchStream", pluginExport_cancelFetchStream, PluginExportResult::none},
    {"showLoadingIndicator", nullptr, PluginExportResult::none},
    {"hideLoadingIndicator", nullptr, PluginExportResult::none},
    {"displayUI", nullptr, PluginExportResult::text},
    {"postMessageToUI", nullptr, PluginExportResult::none},
    {"closeUI", nullptr, PluginExportResult::none},
    {"getConfig", pluginExport_getConfig, PluginExportResult::text},
    {"setConfig", pluginExport_setConfig, PluginExportResult::none},
    {"runAppleScript", pluginExport_runAppleScript, PluginExportResult::textOrUndefined},
    {"runShellScript", pluginExport_runShellScript, PluginExportResult::textOrUndefined},
    {"aiChat", pluginExport_aiChat, PluginExportResult::errorCallback},
    {"aiChatStream", pluginExport_aiChatStream, PluginExportResult::text},
    {"aiProviderProfiles", pluginExport_aiProviderProfiles, PluginExportResult::array},
    {"aiImageModels", pluginExport_aiImageModels, PluginExportResult::array},
    {"aiImageGenerate", pluginExport_aiImageGenerate, PluginExportResult::errorCallback},
    {"aiVideoGenerate", pluginExport_aiVideoGenerate, PluginExportResult::errorCallback},
    {"aiTextToSpeech", pluginExport_aiTextToSpeech, PluginExportResult::errorCallback},
    {"aiTTS", pluginExport_aiTTS, PluginExportResult::errorCallback},
    {"aiSpeechToText", pluginExport_aiSpeechToText, PluginExportResult::errorCallback},
    {"aiTranscribe", pluginExport_aiTranscribe, PluginExportResult::errorCallback},
    {"aiSTT", pluginExport_aiSTT, PluginExportResult::errorCallback},
    {"showAIResponseBubble", pluginExport_showAIResponseBubble, PluginExportResult::text},
    {"updateAIResponseBubble", pluginExport_updateAIResponseBubble, PluginExportResult::none},
    {"closeAIResponseBubble", pluginExport_closeAIResponseBubble, PluginExportResult::none},
    {"failAIResponseBubble", pluginExport_failAIResponseBubble, PluginExportResult::none},
    {"writeToClipboard", pluginExport_writeToClipboard, PluginExportResult::none},
    {"copyImage", pluginExport_copyImage, PluginExportResult::boolean},
    {"pasteText", pluginExport_pasteText, PluginExportResult::none},
    {"getClipboard", pluginExport_getClipboard, PluginExportResult::text},
    {"getFileMetadata", pluginExport_getFileMetadata, PluginExportResult::object},
    {"readLocalFile", pluginExport_readLocalFile, PluginExportResult::textOrUndefined},
    {"readLocalTextFile", pluginExport_readLocalTextFile, PluginExportResult::textOrUndefined},
    {"listDirectory", pluginExport_listDirectory, PluginExportResult::array},
    {"fileExists", pluginExport_fileExists, PluginExportResult::boolean},
    {"directoryExists", pluginExport_directoryExists, PluginExportResult::boolean},
    {"extractFileIcon", nullptr, PluginExportResult::object},
    {"setFileIcon", nullptr, PluginExportResult::object},
    {"openURL", nullptr, PluginExportResult::none},
    {"openFileInPreview", nullptr, PluginExportResult::none},
    {"openFileWithApp", nullptr, PluginExportResult::boolean},
    {"share", nullptr, PluginExportResult::object},
    {"openImageInPreview", nullptr, PluginExportResult::none},
    {"pickLocalFile", nullptr, PluginExportResult::textOrUndefined},
    {"pickLocalDirectory", nullptr, PluginExportResult::textOrUndefined},
    {"requestDirectoryAuthorization", nullptr, PluginExportResult::textOrUndefined},
    {"hasAuthorizedDirectoryAccess", nullptr, PluginExportResult::boolean},
    {"createLocalDirectory", nullptr, PluginExportResult::textOrUndefined},
    {"createLocalFile", nullptr, PluginExportResult::textOrUndefined},
    {"writeLocalTextFile", nullptr, PluginExportResult::textOrUndefined},
    {"overwriteLocalFile", nullptr, PluginExportResult::textOrUndefined},
    {"renameLocalFile", nullptr, PluginExportResult::textOrUndefined},
    {"copyLocalFile", nullptr, PluginExportResult::textOrUndefined},
    {"moveLocalFile", nullptr, PluginExportResult::textOrUndefined},
    {"trashLocalItem", nullptr, PluginExportResult::boolean},
    {"saveLocalFile", nullptr, PluginExportResult::none},
    {"exportFile", nullptr, PluginExportResult::none},
    {"showNotification", pluginExport_showNotification, PluginExportResult::none},
    {"showInteractiveImage", pluginExport_showInteractiveImage, PluginExportResult::text},
    {"updateInteractiveImage", pluginExport_updateInteractiveImage, PluginExportResult::none},
    {"failInteractiveImage", pluginExport_failInteractiveImage, PluginExportResult::none},
    {"showInteractiveVideo", pluginExport_showInteractiveVideo, PluginExportResult::text},
    {"updateInteractiveVideo", pluginExport_updateInteractiveVideo, PluginExportResult::none},
    {"failInteractiveVideo", pluginExport_failInteractiveVideo, PluginExportResult::none},
    {"showInteractiveAudio", pluginExport_showInteractiveAudio, PluginExportResult::text},
    {"updateInteractiveAudio", pluginExport_updateInteractiveAudio, PluginExportResult::none},
    {"failInteractiveAudio", pluginExport_failInteractiveAudio, PluginExportResult::none},
    {"showImage", pluginExport_showImage, PluginExportResult::none},
    {"showVideo", pluginExport_showVideo, PluginExportResult::none},
    {"showAudio", pluginExport_showAudio, PluginExportResult::none},
    {"beginFileTask", nullptr, PluginExportResult::text},
    {"updateFileTask", nullptr, PluginExportResult::none},
    {"finishFileTask", nullptr, PluginExportResult::none},
    {"failFileTask", nullptr, PluginExportResult::none},
};

// A call not offered on this system answers with its neutral value; one with callbacks reports
// that through its error callback, as a denied call does.
JSValueRef pluginExportUnavailable(JSContextRef ctx, JSObjectRef function, JSObjectRef self, size_t argc,
                                   const JSValueRef argv[], JSValueRef*)
{
    PluginAPI* api = pluginExportAPI(ctx, self);
    const QString name = JS::text(ctx, JS::property(ctx, function, "name"));
    static const QHash<QString, PluginExportResult> results = [] {
        QHash<QString, PluginExportResult> map;
        for (const auto& entry : kPluginExports) map.insert(QString::fromLatin1(entry.name), entry.result);
        return map;
    }();
    switch (results.value(name, PluginExportResult::none)) {
    case PluginExportResult::none: return JSValueMakeUndefined(ctx);
    case PluginExportResult::text: return pluginExportText(ctx, QString());
    case PluginExportResult::textOrUndefined: return JSValueMakeUndefined(ctx);
    case PluginExportResult::boolean: return JSValueMakeBoolean(ctx, false);
    case PluginExportResult::object: return JSObjectMake(ctx, nullptr, nullptr);
    case PluginExportResult::array: return JSObjectMakeArray(ctx, 0, nullptr, nullptr);
    case PluginExportResult::errorCallback: break;
    }
    PluginHostCore* core = PluginHostCore::current();
    if (api && core && argc > 0) {
        const PluginCallbackID onError = core->retainCallback(argv[argc - 1]);
        api->invokeCallback(onError,
                            {QVariantMap{{QStringLiteral("error"),
                                          QStringLiteral("'%1' is not available on this system.").arg(name)}}});
    }
    return JSValueMakeUndefined(ctx);
}

JSClassRef pluginExportAPIClass()
{
    static const JSClassRef cls = [] {
        static std::vector<JSStaticFunction> functions;
        for (const auto& entry : kPluginExports)
            functions.push_back({entry.name, entry.function ? entry.function : pluginExportUnavailable,
                                 kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete});
        functions.push_back({nullptr, nullptr, 0});
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "QuivyxPluginAPI";
        definition.staticFunctions = functions.data();
        definition.finalize = pluginExportFinalize;
        return JSClassCreate(&definition);
    }();
    return cls;
}

JSClassRef pluginExportConfigurationClass()
{
    static const JSClassRef cls = [] {
        static const JSStaticFunction functions[] = {
            {"getConfig", pluginExport_getConfig, kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete},
            {"setConfig", pluginExport_setConfig, kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete},
            {nullptr, nullptr, 0},
        };
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "QuivyxPluginConfiguration";
        definition.staticFunctions = functions;
        definition.finalize = pluginExportFinalize;
        return JSClassCreate(&definition);
    }();
    return cls;
}

JSValueRef pluginExportConsoleNothing(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                      JSValueRef*)
{
    return JSValueMakeUndefined(ctx);
}

}  // namespace

namespace PluginAPIExports {

JSObjectRef makeAPIObject(JSContextRef ctx, const std::shared_ptr<PluginAPI>& api)
{
    return JSObjectMake(ctx, pluginExportAPIClass(), new PluginExportHandle(api));
}

JSObjectRef makeConfigurationObject(JSContextRef ctx, const std::shared_ptr<PluginAPI>& api)
{
    return JSObjectMake(ctx, pluginExportConfigurationClass(), new PluginExportHandle(api));
}

JSObjectRef makeConsoleObject(JSContextRef ctx)
{
    JSObjectRef console = JSObjectMake(ctx, nullptr, nullptr);
    for (const char* name : {"log", "error"}) {
        JS::String functionName(name);
        JS::setProperty(ctx, console, name,
                        JSObjectMakeFunctionWithCallback(ctx, functionName, pluginExportConsoleNothing));
    }
    return console;
}

QStringList exportedCallNames()
{
    QStringList names;
    for (const auto& entry : kPluginExports) names << QString::fromLatin1(entry.name);
    return names;
}

}  // namespace PluginAPIExports
