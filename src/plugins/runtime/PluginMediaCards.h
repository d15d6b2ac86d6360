#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "access/ToastPresenter.h"
#include "feedback/ImageToastSession.h"
#include "feedback/MediaToastSession.h"
#include "foundation/HttpClient.h"

class PluginAPI;

// Where plug-in media cards appear: the result windows, on the main thread. Tests install a
// recorder. Called from any thread; the default moves the work to the main thread.
class PluginMediaCardPresenter {
public:
    virtual ~PluginMediaCardPresenter() = default;
    static PluginMediaCardPresenter& shared();
    static void install(PluginMediaCardPresenter* presenter);  // nullptr: the default; not owned

    virtual void showImage(const QImage& image, const std::optional<QString>& titlePrefix, const QByteArray& imageData,
                           const ImageToastSession& session, const NotificationPosition& position);
    virtual void showVideo(const QUrl& videoURL, const std::optional<QString>& titlePrefix,
                           const VideoToastSession& session, const NotificationPosition& position);
    virtual void showAudio(const std::optional<QUrl>& audioURL, const std::optional<QByteArray>& audioData,
                           const std::optional<QString>& titlePrefix, const AudioToastSession& session,
                           const NotificationPosition& position);
};

namespace PluginMediaCards {
// Decodes under the allocation limit of plug-in images; none for bytes that are no image or
// whose pixels would pass the limit.
std::optional<QImage> decodeImage(const QByteArray& bytes);
// Standard Base64 with padding and nothing else: no white space, no prefix.
std::optional<QByteArray> strictBase64(const QString& text);
}  // namespace PluginMediaCards

// Sends a plug-in's request and follows redirects one hop at a time, each hop authorized again
// under the call's name (PluginAPINetwork.cpp).
QCoro::Task<HttpResponse> pluginSendAuthorizingRedirects(std::weak_ptr<PluginAPI> api, HttpRequest request,
                                                         QString callName);
