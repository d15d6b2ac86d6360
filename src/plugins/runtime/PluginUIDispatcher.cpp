#include "plugins/runtime/PluginUIDispatcher.h"

#include <QStringDecoder>
#include <QUrl>

#include <mutex>

#include "foundation/HttpClient.h"
#include "foundation/Queues.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginMediaCards.h"
#include "plugins/runtime/PluginRequestOptions.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"
#include "plugins/runtime/PluginUISpeech.h"

namespace {

using PluginUIReply = std::function<void(PluginUIAnswer)>;

PluginUIAnswer pluginUIValue(const QVariant& value)
{
    return {value, std::nullopt};
}

PluginUIAnswer pluginUIFailure(const QString& description)
{
    return {QVariant(), description};
}

QVariantMap pluginUIObject(const char* key, const QVariant& value)
{
    return {{QLatin1String(key), value}};
}

// The two script functions an asynchronous operation answers through, turned into the page's
// reply. Keeps itself and the host API object alive until one of them is called.
class PluginUICallbacks : public PluginScriptCallbacks,
                          public PluginUIPendingCall,
                          public std::enable_shared_from_this<PluginUICallbacks> {
public:
    static constexpr PluginCallbackID success = 1;
    static constexpr PluginCallbackID failure = 2;

    explicit PluginUICallbacks(PluginUIReply reply) : m_reply(std::move(reply)) {}

    // The operation's host API object, made with these callbacks; kept until the answer.
    void hold(std::shared_ptr<PluginAPI> api)
    {
        std::lock_guard guard(m_lock);
        m_api = std::move(api);
        m_self = shared_from_this();
    }

    // The page's one answer; later ones are dropped.
    void answer(PluginUIAnswer value)
    {
        PluginUIReply reply;
        std::shared_ptr<PluginUICallbacks> self;
        std::shared_ptr<PluginAPI> api;
        {
            std::lock_guard guard(m_lock);
            reply = std::exchange(m_reply, nullptr);
            self = std::exchange(m_self, nullptr);
            api = std::exchange(m_api, nullptr);
        }
        if (reply) reply(std::move(value));
    }

    void end(PluginUIAnswer value) override { answer(std::move(value)); }

    void deliver(PluginCallbackID callback, QVariantList arguments) override
    {
        const QVariant first = arguments.value(0);
        if (callback == success) {
            answer(pluginUIValue(first));
            return;
        }
        const QVariantMap error = first.toMap();
        QString description = first.typeId() == QMetaType::QString ? first.toString() : QString();
        for (const char* key : {"error", "message"})
            if (description.isEmpty() && error.value(QLatin1String(key)).typeId() == QMetaType::QString)
                description = error.value(QLatin1String(key)).toString();
        answer(pluginUIFailure(description));
    }
    void deliverKeeping(PluginCallbackID callback, QVariantList arguments) override
    {
        deliver(callback, std::move(arguments));
    }
    void release(PluginCallbackID) override {}

private:
    std::mutex m_lock;
    PluginUIReply m_reply;
    std::shared_ptr<PluginUICallbacks> m_self;
    std::shared_ptr<PluginAPI> m_api;
};

// Required arguments by command; a command not listed takes none. Every one is a string but
// "options" where a command asks for it as an object.
struct PluginUIArguments {
    const char* command;
    QList<const char*> required;
    const char* missingText;
};

const QList<PluginUIArguments>& pluginUIArgumentTable()
{
    static const QList<PluginUIArguments> table{
        {"storage.get", {"key"}, "Missing 'key' for storage.get"},
        {"storage.set", {"key", "value"}, "Missing 'key' or 'value' for storage.set"},
        {"speakText", {"text"}, "Missing 'text' for speakText"},
        {"copyText", {"text"}, "Missing 'text' for copyText"},
        {"copyImage", {"base64"}, "Missing 'base64' for copyImage"},
        {"pasteText", {"text"}, "Missing 'text' for pasteText"},
        {"readLocalTextFile", {"path"}, "Missing 'path' for readLocalTextFile"},
        {"readLocalFile", {"path"}, "Missing 'path' for readLocalFile"},
        {"listDirectory", {"path"}, "Missing 'path' for listDirectory"},
        {"fileExists", {"path"}, "Missing 'path' for fileExists"},
        {"directoryExists", {"path"}, "Missing 'path' for directoryExists"},
        {"getFileMetadata", {"path"}, "Missing 'path' for getFileMetadata"},
        {"extractFileIcon", {"path"}, "Missing 'path' for extractFileIcon"},
        {"setFileIcon", {"targetPath", "iconPath"}, "Missing 'targetPath' or 'iconPath' for setFileIcon"},
        {"openURL", {"url"}, "Missing 'url' for openURL"},
        {"openFileWithApp", {"path", "appBundleID"}, "Missing 'path' or 'appBundleID' for openFileWithApp"},
        {"showNotification", {"message"}, "Missing 'message' for showNotification"},
        {"fetch", {"url"}, "Missing 'url' for fetch"},
        {"downloadRemoteFile", {"url"}, "Missing 'url' for downloadRemoteFile"},
        {"exportFile", {"base64", "filename"}, "Missing 'base64' or 'filename' for exportFile"},
        {"saveLocalFile", {"base64", "filename"}, "Missing 'base64' or 'filename' for saveLocalFile"},
        {"createLocalDirectory", {"path"}, "Missing 'path' for createLocalDirectory"},
        {"createLocalFile", {"path", "base64"}, "Missing 'path' or 'base64' for createLocalFile"},
        {"writeLocalTextFile", {"path", "text"}, "Missing 'path' or 'text' for writeLocalTextFile"},
        {"overwriteLocalFile", {"path", "base64"}, "Missing 'path' or 'base64' for overwriteLocalFile"},
        {"renameLocalFile", {"path", "newName"}, "Missing 'path' or 'newName' for renameLocalFile"},
        {"copyLocalFile",
         {"sourcePath", "destinationPath"},
         "Missing 'sourcePath' or 'destinationPath' for copyLocalFile"},
        {"moveLocalFile",
         {"sourcePath", "destinationPath"},
         "Missing 'sourcePath' or 'destinationPath' for moveLocalFile"},
        {"trashLocalItem", {"path"}, "Missing 'path' for trashLocalItem"},
        {"runShellScript", {"script"}, "Missing 'script' for runShellScript"},
    };
    return table;
}

bool pluginUIIsKnown(const QString& command)
{
    static const QSet<QString> others{"share",
                                      "ai.providers",
                                      "ai.imageModels",
                                      "ai.imageGenerate",
                                      "ai.videoGenerate",
                                      "ai.textToSpeech",
                                      "ai.tts",
                                      "ai.speechToText",
                                      "ai.stt",
                                      "ai.transcribe",
                                      "ai.chat",
                                      "materializeSelectedRemoteFiles",
                                      "pickLocalFile",
                                      "pickLocalDirectory"};
    if (others.contains(command)) return true;
    const auto& table = pluginUIArgumentTable();
    return std::any_of(table.cbegin(), table.cend(),
                       [&](const PluginUIArguments& row) { return command == QLatin1String(row.command); });
}

// The row's text when a required argument is absent or not text.
std::optional<QString> pluginUIMissingArgument(const QString& command, const QVariantMap& payload)
{
    for (const PluginUIArguments& row : pluginUIArgumentTable()) {
        if (command != QLatin1String(row.command)) continue;
        for (const char* key : row.required)
            if (payload.value(QLatin1String(key)).typeId() != QMetaType::QString)
                return QString::fromLatin1(row.missingText);
        return std::nullopt;
    }
    return std::nullopt;
}

QString pluginUIText(const QVariantMap& payload, const char* key)
{
    return payload.value(QLatin1String(key)).toString();
}

std::optional<QVariantMap> pluginUIOptions(const QVariantMap& payload)
{
    const QVariant options = payload.value(QStringLiteral("options"));
    if (options.typeId() == QMetaType::QVariantMap) return options.toMap();
    return std::nullopt;
}

// "options" when it is an object, else the whole payload.
QVariantMap pluginUIOptionsOrPayload(const QVariantMap& payload)
{
    return pluginUIOptions(payload).value_or(payload);
}

std::optional<PluginAPI::AIMediaOperation> pluginUIMediaOperation(const QString& command)
{
    using Operation = PluginAPI::AIMediaOperation;
    if (command == QLatin1String("ai.imageGenerate")) return Operation::image;
    if (command == QLatin1String("ai.videoGenerate")) return Operation::video;
    if (command == QLatin1String("ai.textToSpeech") || command == QLatin1String("ai.tts"))
        return Operation::textToSpeech;
    if (command == QLatin1String("ai.speechToText") || command == QLatin1String("ai.stt") ||
        command == QLatin1String("ai.transcribe"))
        return Operation::speechToText;
    return std::nullopt;
}

QCoro::Task<void> pluginUIFetchTask(std::weak_ptr<PluginAPI> weak, HttpRequest request,
                                    std::shared_ptr<PluginUICallbacks> callbacks)
{
    PluginUIAnswer answer;
    try {
        auto sending = pluginSendAuthorizingRedirects(weak, std::move(request), QStringLiteral("fetch"));
        const HttpResponse response = co_await sending;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString data = decoder.decode(response.body);
        if (decoder.hasError()) data.clear();
        answer =
            pluginUIValue(QVariantMap{{QStringLiteral("status"), response.statusCode}, {QStringLiteral("data"), data}});
    } catch (const HttpError& error) {
        answer = pluginUIFailure(error.description);
    } catch (const QuivyxError& error) {
        answer = pluginUIFailure(error.description);
    }
    callbacks->answer(std::move(answer));
}

void pluginUIFetch(const QString& url, const std::optional<QVariantMap>& options, const std::shared_ptr<PluginAPI>& api,
                   const std::shared_ptr<PluginUICallbacks>& callbacks)
{
    if (!api->hasPermission(PluginPermission::network)) {
        callbacks->answer(pluginUIFailure(
            QStringLiteral("Access denied: Plugin tried to call 'fetch' without '.network' permission.")));
        return;
    }
    const QUrl target(url, QUrl::StrictMode);
    if (!target.isValid() || target.scheme().isEmpty()) {
        callbacks->answer(pluginUIFailure(QStringLiteral("Invalid URL for fetch")));
        return;
    }
    if (!PluginRuntimeEnvironment::shared().authorizeHost(api->pluginIdentifier(), target, QStringLiteral("fetch"),
                                                          options)) {
        callbacks->answer(pluginUIFailure(QStringLiteral("Network access was not authorized for this host.")));
        return;
    }
    HttpRequest request;
    request.url = target;
    request.timeoutSeconds = 60;
    request.maximumBytes = PluginAPI::maximumFetchBytes;
    applyPluginRequestOptions(request, options);
    // Redirect hops are authorized through the host API object, kept until the answer.
    callbacks->hold(api);
    pluginUIFetchTask(api, std::move(request), callbacks);
}

// File icons, opening and sharing, panels and file writing: synchronous, answered at once.
// Operations that fail with an empty value answer with that value.
void pluginUIDispatchFileCommand(const QString& command, const QVariantMap& payload, PluginAPI& api,
                                 const std::function<void(PluginUIAnswer)>& reply)
{
    const auto text = [&](const char* key) { return pluginUIText(payload, key); };
    const auto path = [](const std::optional<QString>& result) {
        return pluginUIValue(pluginUIObject("path", result.value_or(QString())));
    };
    if (command == QLatin1String("extractFileIcon")) {
        reply(pluginUIValue(api.extractFileIcon(text("path"), pluginUIOptions(payload))));
    } else if (command == QLatin1String("setFileIcon")) {
        reply(pluginUIValue(api.setFileIcon(text("targetPath"), text("iconPath"), pluginUIOptions(payload))));
    } else if (command == QLatin1String("openURL")) {
        api.openURL(text("url"));
        reply(pluginUIValue(true));
    } else if (command == QLatin1String("openFileWithApp")) {
        reply(pluginUIValue(pluginUIObject("success", api.openFileWithApp(text("path"), text("appBundleID")))));
    } else if (command == QLatin1String("share")) {
        reply(pluginUIValue(api.share(pluginUIOptionsOrPayload(payload))));
    } else if (command == QLatin1String("exportFile") || command == QLatin1String("saveLocalFile")) {
        api.saveLocalFile(text("base64"), text("filename"));
        reply(pluginUIValue(true));
    } else if (command == QLatin1String("pickLocalFile")) {
        reply(path(api.pickLocalFile(pluginUIOptions(payload))));
    } else if (command == QLatin1String("pickLocalDirectory")) {
        reply(path(api.pickLocalDirectory()));
    } else if (command == QLatin1String("createLocalDirectory")) {
        reply(path(api.createLocalDirectory(text("path"))));
    } else if (command == QLatin1String("createLocalFile")) {
        reply(path(api.createLocalFile(text("path"), text("base64"))));
    } else if (command == QLatin1String("writeLocalTextFile")) {
        reply(path(api.writeLocalTextFile(text("path"), text("text"))));
    } else if (command == QLatin1String("overwriteLocalFile")) {
        reply(path(api.overwriteLocalFile(text("path"), text("base64"))));
    } else if (command == QLatin1String("renameLocalFile")) {
        reply(path(api.renameLocalFile(text("path"), text("newName"))));
    } else if (command == QLatin1String("copyLocalFile")) {
        reply(path(api.copyLocalFile(text("sourcePath"), text("destinationPath"))));
    } else if (command == QLatin1String("moveLocalFile")) {
        reply(path(api.moveLocalFile(text("sourcePath"), text("destinationPath"))));
    } else if (command == QLatin1String("trashLocalItem")) {
        reply(pluginUIValue(pluginUIObject("success", api.trashLocalItem(text("path")))));
    }
}

}  // namespace

std::weak_ptr<PluginUIPendingCall> pluginDispatchUICommand(const QString& command, const QVariantMap& payload,
                                                           PluginAPI::Setup setup,
                                                           std::function<void(PluginUIAnswer)> pageReply,
                                                           std::shared_ptr<PluginUISpeech> speech)
{
    auto callbacks = std::make_shared<PluginUICallbacks>(std::move(pageReply));
    const auto reply = [&callbacks](PluginUIAnswer answer) { callbacks->answer(std::move(answer)); };
    if (!pluginUIIsKnown(command)) {
        reply(pluginUIFailure(QStringLiteral("Unknown API command: ") + command));
        return {};
    }
    if (const std::optional<QString> missing = pluginUIMissingArgument(command, payload)) {
        reply(pluginUIFailure(*missing));
        return {};
    }
    setup.callbacks = callbacks;
    const auto api = std::make_shared<PluginAPI>(std::move(setup));
    const auto text = [&](const char* key) { return pluginUIText(payload, key); };
    const QVariant done(true);

    if (command == QLatin1String("speakText")) {
        // Answered true like every command that only acts, also when nothing could be spoken.
        if (speech && MainQueue::isCurrent())
            speech->speak(text("text"));
        else if (speech)
            MainQueue::async([speech, spoken = text("text")] { speech->speak(spoken); });
        reply(pluginUIValue(done));
    } else if (command == QLatin1String("storage.get")) {
        reply(pluginUIValue(pluginUIObject("result", api->getConfig(text("key")))));
    } else if (command == QLatin1String("storage.set")) {
        api->setConfig(text("key"), text("value"));
        reply(pluginUIValue(done));
    } else if (command == QLatin1String("copyText")) {
        api->writeToClipboard(text("text"));
        reply(pluginUIValue(done));
    } else if (command == QLatin1String("copyImage")) {
        reply(pluginUIValue(api->copyImage(text("base64"), pluginUIOptions(payload).value_or(QVariantMap()))));
    } else if (command == QLatin1String("pasteText")) {
        api->pasteText(text("text"));
        reply(pluginUIValue(done));
    } else if (command == QLatin1String("readLocalTextFile")) {
        reply(pluginUIValue(pluginUIObject("result", api->readLocalTextFile(text("path")).value_or(QString()))));
    } else if (command == QLatin1String("readLocalFile")) {
        reply(pluginUIValue(pluginUIObject("base64", api->readLocalFile(text("path")).value_or(QString()))));
    } else if (command == QLatin1String("listDirectory")) {
        reply(pluginUIValue(pluginUIObject("items", api->listDirectory(text("path")))));
    } else if (command == QLatin1String("fileExists")) {
        reply(pluginUIValue(pluginUIObject("exists", api->fileExists(text("path")))));
    } else if (command == QLatin1String("directoryExists")) {
        reply(pluginUIValue(pluginUIObject("exists", api->directoryExists(text("path")))));
    } else if (command == QLatin1String("getFileMetadata")) {
        reply(pluginUIValue(api->getFileMetadata(text("path"))));
    } else if (command == QLatin1String("showNotification")) {
        const QVariant title = payload.value(QStringLiteral("title"));
        const std::optional<QVariantMap> options = pluginUIOptions(payload);
        api->presentNotification(title.typeId() == QMetaType::QString ? std::optional(title.toString()) : std::nullopt,
                                 text("message"), options);
        reply(pluginUIValue(done));
    } else if (command == QLatin1String("runShellScript")) {
        const QVariant context = payload.value(QStringLiteral("context"));
        const std::optional<QString> output =
            api->runShellScript(text("script"), context.typeId() == QMetaType::QVariantMap ? context : QVariant());
        reply(pluginUIValue(pluginUIObject("result", output.value_or(QString()))));
    } else if (command == QLatin1String("ai.providers")) {
        reply(pluginUIValue(pluginUIObject("providers", api->aiProviderProfiles())));
    } else if (command == QLatin1String("ai.imageModels")) {
        reply(pluginUIValue(pluginUIObject("models", PluginAPI::aiImageModels())));
    } else if (command == QLatin1String("ai.chat")) {
        callbacks->hold(api);
        api->aiChat(pluginUIOptionsOrPayload(payload), PluginUICallbacks::success, PluginUICallbacks::failure);
    } else if (const auto operation = pluginUIMediaOperation(command)) {
        callbacks->hold(api);
        api->aiMedia(*operation, pluginUIOptionsOrPayload(payload), PluginUICallbacks::success,
                     PluginUICallbacks::failure);
    } else if (command == QLatin1String("fetch")) {
        pluginUIFetch(text("url"), pluginUIOptions(payload), api, callbacks);
    } else if (command == QLatin1String("downloadRemoteFile")) {
        callbacks->hold(api);
        api->downloadRemoteFile(text("url"), pluginUIOptions(payload), PluginUICallbacks::success,
                                PluginUICallbacks::failure);
    } else if (command == QLatin1String("materializeSelectedRemoteFiles")) {
        callbacks->hold(api);
        api->materializeSelectedRemoteFiles(pluginUIOptions(payload), PluginUICallbacks::success,
                                            PluginUICallbacks::failure);
    } else {
        pluginUIDispatchFileCommand(command, payload, *api, reply);
    }
    return callbacks;
}
