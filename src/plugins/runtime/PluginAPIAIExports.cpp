#include "plugins/runtime/PluginAPIAIExports.h"

#include "plugins/runtime/PluginHostCore.h"
#include "plugins/runtime/PluginScriptValues.h"

namespace {

namespace AIJS = PluginScriptValues;

struct PluginAIExportArguments {
    JSContextRef ctx;
    size_t count;
    const JSValueRef* values;

    JSValueRef at(size_t i) const { return i < count ? values[i] : nullptr; }
    QString text(size_t i) const { return AIJS::text(ctx, at(i)); }
    QVariant value(size_t i) const { return at(i) ? AIJS::toVariant(ctx, at(i)) : QVariant(); }
    QVariantMap object(size_t i) const
    {
        const QVariant v = value(i);
        return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
    }
    // Only functions are kept: anything else counts as no callback.
    PluginCallbackID callback(size_t i) const
    {
        JSValueRef v = at(i);
        if (!v || !JSValueIsObject(ctx, v) || !JSObjectIsFunction(ctx, JSValueToObject(ctx, v, nullptr))) return 0;
        PluginHostCore* core = PluginHostCore::current();
        return core ? core->retainCallback(v) : 0;
    }
};

JSValueRef pluginAIExportText(JSContextRef ctx, const QString& text)
{
    AIJS::String string(text);
    return JSValueMakeString(ctx, string);
}

JSValueRef pluginAIExportMedia(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[],
                               PluginAPI::AIMediaOperation operation)
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.aiMedia(operation, args.object(0), args.callback(1), args.callback(2));
    return JSValueMakeUndefined(ctx);
}

}  // namespace

namespace PluginAPIAIExports {

JSValueRef aiChat(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.aiChat(args.object(0), args.callback(1), args.callback(2));
    return JSValueMakeUndefined(ctx);
}

JSValueRef aiChatStream(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    return pluginAIExportText(ctx, api.aiChatStream(args.object(0), args.callback(1), args.callback(2)));
}

JSValueRef aiProviderProfiles(JSContextRef ctx, PluginAPI& api, size_t, const JSValueRef[])
{
    return AIJS::fromVariant(ctx, api.aiProviderProfiles());
}

JSValueRef aiImageModels(JSContextRef ctx, PluginAPI&, size_t, const JSValueRef[])
{
    return AIJS::fromVariant(ctx, PluginAPI::aiImageModels());
}

JSValueRef aiImageGenerate(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    return pluginAIExportMedia(ctx, api, argc, argv, PluginAPI::AIMediaOperation::image);
}

JSValueRef aiVideoGenerate(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    return pluginAIExportMedia(ctx, api, argc, argv, PluginAPI::AIMediaOperation::video);
}

JSValueRef aiTextToSpeech(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    return pluginAIExportMedia(ctx, api, argc, argv, PluginAPI::AIMediaOperation::textToSpeech);
}

JSValueRef aiSpeechToText(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    return pluginAIExportMedia(ctx, api, argc, argv, PluginAPI::AIMediaOperation::speechToText);
}

JSValueRef showAIResponseBubble(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    return pluginAIExportText(ctx, api.showAIResponseBubble(args.object(0), args.callback(1)));
}

JSValueRef updateAIResponseBubble(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.updateAIResponseBubble(args.text(0), args.object(1));
    return JSValueMakeUndefined(ctx);
}

JSValueRef closeAIResponseBubble(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.closeAIResponseBubble(args.text(0));
    return JSValueMakeUndefined(ctx);
}

JSValueRef failAIResponseBubble(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.failAIResponseBubble(args.text(0), args.text(1));
    return JSValueMakeUndefined(ctx);
}

JSValueRef showImage(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.showImage(args.text(0), args.value(1), args.value(2));
    return JSValueMakeUndefined(ctx);
}

JSValueRef showVideo(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.showVideo(args.text(0), args.value(1), args.value(2));
    return JSValueMakeUndefined(ctx);
}

JSValueRef showAudio(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.showAudio(args.text(0), args.value(1), args.value(2));
    return JSValueMakeUndefined(ctx);
}

JSValueRef showInteractiveImage(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    return pluginAIExportText(
        ctx, api.showInteractiveMedia(PluginAPI::InteractiveMediaKind::image, args.object(0), args.callback(1)));
}

JSValueRef updateInteractiveImage(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.updateInteractiveMedia(PluginAPI::InteractiveMediaKind::image, args.text(0), args.object(1));
    return JSValueMakeUndefined(ctx);
}

JSValueRef failInteractiveImage(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.failInteractiveMedia(PluginAPI::InteractiveMediaKind::image, args.text(0), args.text(1));
    return JSValueMakeUndefined(ctx);
}

JSValueRef showInteractiveVideo(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    return pluginAIExportText(
        ctx, api.showInteractiveMedia(PluginAPI::InteractiveMediaKind::video, args.object(0), args.callback(1)));
}

JSValueRef updateInteractiveVideo(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.updateInteractiveMedia(PluginAPI::InteractiveMediaKind::video, args.text(0), args.object(1));
    return JSValueMakeUndefined(ctx);
}

JSValueRef failInteractiveVideo(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.failInteractiveMedia(PluginAPI::InteractiveMediaKind::video, args.text(0), args.text(1));
    return JSValueMakeUndefined(ctx);
}

JSValueRef showInteractiveAudio(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    return pluginAIExportText(
        ctx, api.showInteractiveMedia(PluginAPI::InteractiveMediaKind::audio, args.object(0), args.callback(1)));
}

JSValueRef updateInteractiveAudio(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.updateInteractiveMedia(PluginAPI::InteractiveMediaKind::audio, args.text(0), args.object(1));
    return JSValueMakeUndefined(ctx);
}

JSValueRef failInteractiveAudio(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[])
{
    const PluginAIExportArguments args{ctx, argc, argv};
    api.failInteractiveMedia(PluginAPI::InteractiveMediaKind::audio, args.text(0), args.text(1));
    return JSValueMakeUndefined(ctx);
}

}  // namespace PluginAPIAIExports
