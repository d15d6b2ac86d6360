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

PLUGIN_EXPORT_BODY(displayUI)
{
    return pluginExportText(ctx, api.displayUI(args.value(0)));
}
PLUGIN_EXPORT(displayUI)

PLUGIN_EXPORT_BODY(postMessageToUI)
{
    api.postMessageToUI(args.text(0), args.value(1));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(postMessageToUI)

PLUGIN_EXPORT_BODY(closeUI)
{
    api.closeUI(args.text(0));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(closeUI)

PLUGIN_EXPORT_BODY(showLoadingIndicator)
{
    api.showLoadingIndicator(args.value(0));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(showLoadingIndicator)

PLUGIN_EXPORT_BODY(hideLoadingIndicator)
{
    api.hideLoadingIndicator();
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(hideLoadingIndicator)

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
// File pickers and folder authorization.
PLUGIN_EXPORT_BODY(pickLocalFile)
{
    return pluginExportOptionalText(ctx, api.pickLocalFile(args.optionalObject(0)));
}
PLUGIN_EXPORT(pickLocalFile)

PLUGIN_EXPORT_BODY(pickLocalDirectory)
{
    return pluginExportOptionalText(ctx, api.pickLocalDirectory());
}
PLUGIN_EXPORT(pickLocalDirectory)

PLUGIN_EXPORT_BODY(requestDirectoryAuthorization)
{
    return pluginExportOptionalText(ctx, api.requestDirectoryAuthorization(args.text(0)));
}
PLUGIN_EXPORT(requestDirectoryAuthorization)

PLUGIN_EXPORT_BODY(hasAuthorizedDirectoryAccess)
{
    return JSValueMakeBoolean(ctx, api.hasAuthorizedDirectoryAccess(args.text(0)));
}
PLUGIN_EXPORT(hasAuthorizedDirectoryAccess)

// Local file writing.
PLUGIN_EXPORT_BODY(createLocalDirectory)
{
    return pluginExportOptionalText(ctx, api.createLocalDirectory(args.text(0)));
}
PLUGIN_EXPORT(createLocalDirectory)

PLUGIN_EXPORT_BODY(createLocalFile)
{
    return pluginExportOptionalText(ctx, api.createLocalFile(args.text(0), args.text(1)));
}
PLUGIN_EXPORT(createLocalFile)

PLUGIN_EXPORT_BODY(writeLocalTextFile)
{
    return pluginExportOptionalText(ctx, api.writeLocalTextFile(args.text(0), args.text(1)));
}
PLUGIN_EXPORT(writeLocalTextFile)

PLUGIN_EXPORT_BODY(overwriteLocalFile)
{
    return pluginExportOptionalText(ctx, api.overwriteLocalFile(args.text(0), args.text(1)));
}
PLUGIN_EXPORT(overwriteLocalFile)

PLUGIN_EXPORT_BODY(renameLocalFile)
{
    return pluginExportOptionalText(ctx, api.renameLocalFile(args.text(0), args.text(1)));
}
PLUGIN_EXPORT(renameLocalFile)

PLUGIN_EXPORT_BODY(copyLocalFile)
{
    return pluginExportOptionalText(ctx, api.copyLocalFile(args.text(0), args.text(1)));
}
PLUGIN_EXPORT(copyLocalFile)

PLUGIN_EXPORT_BODY(moveLocalFile)
{
    return pluginExportOptionalText(ctx, api.moveLocalFile(args.text(0), args.text(1)));
}
PLUGIN_EXPORT(moveLocalFile)

PLUGIN_EXPORT_BODY(trashLocalItem)
{
    return JSValueMakeBoolean(ctx, api.trashLocalItem(args.text(0)));
}
PLUGIN_EXPORT(trashLocalItem)

PLUGIN_EXPORT_BODY(saveLocalFile)
{
    api.saveLocalFile(args.text(0), args.text(1));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(saveLocalFile)

// File icons.
PLUGIN_EXPORT_BODY(extractFileIcon)
{
    return JS::fromVariant(ctx, api.extractFileIcon(args.text(0), args.optionalObject(1)));
}
PLUGIN_EXPORT(extractFileIcon)

PLUGIN_EXPORT_BODY(setFileIcon)
{
    return JS::fromVariant(ctx, api.setFileIcon(args.text(0), args.text(1), args.optionalObject(2)));
}
PLUGIN_EXPORT(setFileIcon)

// Opening and sharing.
PLUGIN_EXPORT_BODY(openURL)
{
    api.openURL(args.text(0));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(openURL)

PLUGIN_EXPORT_BODY(openFileInPreview)
{
    api.openFileInPreview(args.text(0));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(openFileInPreview)

PLUGIN_EXPORT_BODY(openFileWithApp)
{
    return JSValueMakeBoolean(ctx, api.openFileWithApp(args.text(0), args.text(1)));
}
PLUGIN_EXPORT(openFileWithApp)

PLUGIN_EXPORT_BODY(openImageInPreview)
{
    api.openImageInPreview(args.text(0));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(openImageInPreview)

PLUGIN_EXPORT_BODY(share)
{
    return JS::fromVariant(ctx, api.share(args.optionalObject(0)));
}
PLUGIN_EXPORT(share)

// File task progress. A payload left out is an empty object.
PLUGIN_EXPORT_BODY(beginFileTask)
{
    return pluginExportText(ctx, api.beginFileTask(args.object(0)));
}
PLUGIN_EXPORT(beginFileTask)

PLUGIN_EXPORT_BODY(updateFileTask)
{
    api.updateFileTask(args.text(0), args.object(1));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(updateFileTask)

PLUGIN_EXPORT_BODY(finishFileTask)
{
    api.finishFileTask(args.text(0), args.object(1));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(finishFileTask)

PLUGIN_EXPORT_BODY(failFileTask)
{
    api.failFileTask(args.text(0), args.object(1));
    return JSValueMakeUndefined(ctx);
}
PLUGIN_EXPORT(failFileTask)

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
    {"showLoadingIndicator", pluginExport_showLoadingIndicator, PluginExportResult::none},
    {"hideLoadingIndicator", pluginExport_hideLoadingIndicator, PluginExportResult::none},
    {"displayUI", pluginExport_displayUI, PluginExportResult::text},
    {"postMessageToUI", pluginExport_postMessageToUI, PluginExportResult::none},
    {"closeUI", pluginExport_closeUI, PluginExportResult::none},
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
    {"extractFileIcon", pluginExport_extractFileIcon, PluginExportResult::object},
    {"setFileIcon", pluginExport_setFileIcon, PluginExportResult::object},
    {"openURL", pluginExport_openURL, PluginExportResult::none},
    {"openFileInPreview", pluginExport_openFileInPreview, PluginExportResult::none},
    {"openFileWithApp", pluginExport_openFileWithApp, PluginExportResult::boolean},
    {"share", pluginExport_share, PluginExportResult::object},
    {"openImageInPreview", pluginExport_openImageInPreview, PluginExportResult::none},
    {"pickLocalFile", pluginExport_pickLocalFile, PluginExportResult::textOrUndefined},
    {"pickLocalDirectory", pluginExport_pickLocalDirectory, PluginExportResult::textOrUndefined},
    {"requestDirectoryAuthorization", pluginExport_requestDirectoryAuthorization, PluginExportResult::textOrUndefined},
    {"hasAuthorizedDirectoryAccess", pluginExport_hasAuthorizedDirectoryAccess, PluginExportResult::boolean},
    {"createLocalDirectory", pluginExport_createLocalDirectory, PluginExportResult::textOrUndefined},
    {"createLocalFile", pluginExport_createLocalFile, PluginExportResult::textOrUndefined},
    {"writeLocalTextFile", pluginExport_writeLocalTextFile, PluginExportResult::textOrUndefined},
    {"overwriteLocalFile", pluginExport_overwriteLocalFile, PluginExportResult::textOrUndefined},
    {"renameLocalFile", pluginExport_renameLocalFile, PluginExportResult::textOrUndefined},
    {"copyLocalFile", pluginExport_copyLocalFile, PluginExportResult::textOrUndefined},
    {"moveLocalFile", pluginExport_moveLocalFile, PluginExportResult::textOrUndefined},
    {"trashLocalItem", pluginExport_trashLocalItem, PluginExportResult::boolean},
    {"saveLocalFile", pluginExport_saveLocalFile, PluginExportResult::none},
    {"exportFile", pluginExport_saveLocalFile, PluginExportResult::none},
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
    {"beginFileTask", pluginExport_beginFileTask, PluginExportResult::text},
    {"updateFileTask", pluginExport_updateFileTask, PluginExportResult::none},
    {"finishFileTask", pluginExport_finishFileTask, PluginExportResult::none},
    {"failFileTask", pluginExport_failFileTask, PluginExportResult::none},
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
