#include "plugins/runtime/PluginAPI.h"

#include <QDir>
#include <QStringDecoder>

#include "actions/RemoteResourceDownloadService.h"
#include "actions/RemoteResourceNaming.h"
#include "foundation/HttpClient.h"
#include "plugins/runtime/PluginMediaCards.h"
#include "plugins/runtime/PluginRequestOptions.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"

namespace {

constexpr int kPluginNetworkMaximumRedirects = 10;
constexpr qint64 kPluginNetworkDefaultDownloadLimit = 209715200;

QVariantMap pluginNetworkError(const QString& text)
{
    return {{QStringLiteral("error"), text}};
}

QString pluginNetworkDenied(const char* call)
{
    return QStringLiteral("Access denied: Plugin tried to call '%1' without '.network' permission.")
        .arg(QLatin1String(call));
}

const QString& pluginNetworkNotAuthorized()
{
    static const QString text = QStringLiteral("Network access was not authorized for this host.");
    return text;
}

bool pluginNetworkSameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

bool pluginNetworkIsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString pluginNetworkTooLarge(qint64 size, qint64 limit)
{
    return RemoteResourceDownloadError::makeSizeLimitExceeded(size, limit).description;
}

// Sends the request, following redirects one hop at a time: each hop is authorized again, a hop
// from https to http is refused, and credentials stay behind when a hop leaves the origin.
QCoro::Task<HttpResponse> pluginNetworkSend(std::weak_ptr<PluginAPI> weak, HttpRequest request, QString callName,
                                            std::optional<QVariantMap> details)
{
    request.followRedirects = false;
    for (int hop = 0;; ++hop) {
        auto sending = HttpClient::shared().send(request);
        HttpResponse response = co_await sending;
        const std::optional<QByteArray> location = response.header("Location");
        if (!pluginNetworkIsRedirect(response.statusCode) || !location) co_return response;
        if (hop >= kPluginNetworkMaximumRedirects)
            throw HttpError(HttpError::redirectRefused, QStringLiteral("The server redirected too many times."));
        const QUrl target = request.url.resolved(QUrl(QString::fromUtf8(*location), QUrl::StrictMode));
        if (!target.isValid() || (request.url.scheme().toLower() == QLatin1String("https") &&
                                  target.scheme().toLower() != QLatin1String("https")))
            throw HttpError(HttpError::redirectRefused,
                            QStringLiteral("The server redirected to an insecure address."));
        auto api = weak.lock();
        if (!api) throw HttpError(HttpError::cancelled, QStringLiteral("The request was cancelled."));
        if (!PluginRuntimeEnvironment::shared().authorizeHost(api->pluginIdentifier(), target, callName, details))
            throw HttpError(HttpError::redirectRefused, pluginNetworkNotAuthorized());
        if (!pluginNetworkSameOrigin(request.url, target)) {
            for (const char* name : {"Authorization", "Proxy-Authorization", "Cookie"})
                request.headers.removeIf(
                    [name](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
        }
        const QByteArray method = request.method.toUpper();
        if (response.statusCode == 303 ||
            ((response.statusCode == 301 || response.statusCode == 302) && method == "POST")) {
            request.method = "GET";
            request.body.clear();
        }
        request.url = target;
    }
}

QCoro::Task<void> pluginNetworkFetch(std::weak_ptr<PluginAPI> weak, HttpRequest request,
                                     std::optional<QVariantMap> options, PluginCallbackID onSuccess,
                                     PluginCallbackID onError, QString pluginIdentifier)
{
    QVariantList result;
    bool succeeded = false;
    try {
        auto sending = pluginNetworkSend(weak, request, QStringLiteral("fetch"), options);
        HttpResponse response = co_await sending;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString data = decoder.decode(response.body);
        if (decoder.hasError()) data.clear();
        result = {QVariantMap{{QStringLiteral("status"), response.statusCode}, {QStringLiteral("data"), data}}};
        succeeded = true;
    } catch (const HttpError& error) {
        result = {pluginNetworkError(error.kind == HttpError::tooLarge
                                         ? pluginNetworkTooLarge(error.receivedBytes, request.maximumBytes)
                                         : error.description)};
    } catch (const QuivyxError& error) {
        result = {pluginNetworkError(error.description)};
    }
    if (auto api = weak.lock())
        api->invokeCallback(succeeded ? onSuccess : onError, result, succeeded ? onError : onSuccess);
    PluginAPI::endAsyncOperation(pluginIdentifier);
}

std::optional<QUrl> pluginNetworkRemoteURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return std::nullopt;
    return url;
}

qint64 pluginNetworkByteLimit(const std::optional<QVariantMap>& options)
{
    if (options) {
        for (const char* key : {"maximumBytes", "maxBytes"})
            if (auto limit = PluginAPI::optionalByteLimit(options->value(QLatin1String(key)))) return *limit;
    }
    return kPluginNetworkDefaultDownloadLimit;
}

QCoro::Task<void> pluginNetworkDownload(std::weak_ptr<PluginAPI> weak, QString urlText,
                                        std::optional<QVariantMap> options, PluginCallbackID onSuccess,
                                        PluginCallbackID onError, QString pluginIdentifier)
{
    QVariantList result;
    bool succeeded = false;
    {
        auto api = weak.lock();
        if (!api) {
            PluginAPI::endAsyncOperation(pluginIdentifier);
            co_return;
        }
        try {
            if (!api->hasPermission(PluginPermission::network))
                throw QuivyxError(QStringLiteral("PluginAPI"), 403, pluginNetworkDenied("downloadRemoteFile"));
            const std::optional<QUrl> url = pluginNetworkRemoteURL(urlText);
            if (!url) throw QuivyxError(QStringLiteral("PluginAPI"), 400, QStringLiteral("Invalid remote URL"));
            if (!PluginRuntimeEnvironment::shared().authorizeHost(pluginIdentifier, *url,
                                                                  QStringLiteral("downloadRemoteFile"), options))
                throw QuivyxError(QStringLiteral("PluginAPI"), 403, pluginNetworkNotAuthorized());
            std::optional<QString> fileName;
            if (options) {
                for (const char* key : {"fileName", "filename", "name"}) {
                    const QVariant value = options->value(QLatin1String(key));
                    if (value.typeId() == QMetaType::QString) {
                        fileName = value.toString();
                        break;
                    }
                }
            }
            auto downloading =
                RemoteResourceDownloadService::shared().download(*url, fileName, pluginNetworkByteLimit(options));
            const RemoteResourceDownloadResult download = co_await downloading;
            api->addTransientAccessibleFilePath(QDir::cleanPath(download.fileURL.toLocalFile()));
            result = {download.scriptDictionary()};
            succeeded = true;
        } catch (const QuivyxError& error) {
            result = {pluginNetworkError(error.description)};
        }
        api->invokeCallback(succeeded ? onSuccess : onError, result, succeeded ? onError : onSuccess);
    }
    PluginAPI::endAsyncOperation(pluginIdentifier);
}

QCoro::Task<void> pluginNetworkMaterialize(std::weak_ptr<PluginAPI> weak, std::optional<QVariantMap> options,
                                           PluginCallbackID onSuccess, PluginCallbackID onError,
                                           QString pluginIdentifier)
{
    auto api = weak.lock();
    if (!api) {
        PluginAPI::endAsyncOperation(pluginIdentifier);
        co_return;
    }
    if (!api->hasPermission(PluginPermission::network)) {
        api->invokeCallback(onError, {pluginNetworkError(pluginNetworkDenied("materializeSelectedRemoteFiles"))},
                            onSuccess);
        PluginAPI::endAsyncOperation(pluginIdentifier);
        co_return;
    }
    QVariantList files;
    if (api->actionContext()) {
        const qint64 limit = pluginNetworkByteLimit(options);
        for (const QUrl& url :
             remoteDownloadURLs(api->actionContext()->selectedText, api->actionContext()->selectedRemoteFileURLs)) {
            if (!PluginRuntimeEnvironment::shared().authorizeHost(
                    pluginIdentifier, url, QStringLiteral("materializeSelectedRemoteFiles"), options))
                continue;
            try {
                auto downloading = RemoteResourceDownloadService::shared().download(url, std::nullopt, limit);
                const RemoteResourceDownloadResult download = co_await downloading;
                api->addTransientAccessibleFilePath(QDir::cleanPath(download.fileURL.toLocalFile()));
                files.append(download.scriptDictionary());
            } catch (const QuivyxError&) {
                // A file that cannot be had is left out.
            }
        }
    }
    api->invokeCallback(onSuccess, {files}, onError);
    PluginAPI::endAsyncOperation(pluginIdentifier);
}

}  // namespace

void PluginAPI::fetch(const QString& url, const std::optional<QVariantMap>& options, PluginCallbackID onSuccess,
                      PluginCallbackID onError)
{
    if (!hasPermission(PluginPermission::network)) {
        invokeCallback(onError, {pluginNetworkError(pluginNetworkDenied("fetch"))}, onSuccess);
        return;
    }
    const QUrl target(url, QUrl::StrictMode);
    if (!target.isValid() || target.scheme().isEmpty()) {
        invokeCallback(onError, {pluginNetworkError(QStringLiteral("Invalid URL"))}, onSuccess);
        return;
    }
    if (!PluginRuntimeEnvironment::shared().authorizeHost(m_pluginIdentifier, target, QStringLiteral("fetch"),
                                                          options)) {
        invokeCallback(onError, {pluginNetworkError(pluginNetworkNotAuthorized())}, onSuccess);
        return;
    }
    HttpRequest request;
    request.url = target;
    request.timeoutSeconds = 60;
    request.maximumBytes = maximumFetchBytes;
    applyPluginRequestOptions(request, options);
    beginAsyncOperation(m_pluginIdentifier);
    pluginNetworkFetch(weak_from_this(), std::move(request), options, onSuccess, onError, m_pluginIdentifier);
}

void PluginAPI::downloadRemoteFile(const QString& url, const std::optional<QVariantMap>& options,
                                   PluginCallbackID onSuccess, PluginCallbackID onError)
{
    beginAsyncOperation(m_pluginIdentifier);
    pluginNetworkDownload(weak_from_this(), url, options, onSuccess, onError, m_pluginIdentifier);
}

void PluginAPI::materializeSelectedRemoteFiles(const std::optional<QVariantMap>& options, PluginCallbackID onSuccess,
                                               PluginCallbackID onError)
{
    beginAsyncOperation(m_pluginIdentifier);
    pluginNetworkMaterialize(weak_from_this(), options, onSuccess, onError, m_pluginIdentifier);
}

QCoro::Task<HttpResponse> pluginSendAuthorizingRedirects(std::weak_ptr<PluginAPI> api, HttpRequest request,
                                                         QString callName)
{
    auto sending = pluginNetworkSend(std::move(api), std::move(request), std::move(callName), std::nullopt);
    co_return co_await sending;
}
