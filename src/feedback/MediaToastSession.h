#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>
#include <variant>

// One new clip for the video result window.
struct VideoToastUpdate {
    std::optional<QUrl> videoURL;
    std::optional<QString> titlePrefix;
    std::optional<QString> prompt;
    std::optional<QString> posterFooterText;
};

// One new clip for the audio result window; bytes win over the URL.
struct AudioToastUpdate {
    std::optional<QUrl> audioURL;
    std::optional<QByteArray> audioData;
    std::optional<QString> titlePrefix;
    std::optional<QString> prompt;
    std::optional<QString> posterFooterText;
};

// What the caller controls around a video or audio result.
template <class Update>
struct MediaToastSession {
    using Completion = std::function<void(std::variant<Update, std::exception_ptr>)>;

    std::optional<QString> prompt;
    std::optional<QString> posterFooterText;
    std::optional<QString> statusMessage;
    bool isGenerating = false;
    QString regenerateButtonTitle;
    std::optional<QString> sourcePluginIdentifier;
    std::function<void()> onClose;
    // The completion may be called on any thread.
    std::function<void(const QString& prompt, Completion completion)> onRegenerate;
    // The interactive session the window shows (0: none). A window taken over by another
    // session ends the displaced one; updates of a session apply only while the window holds it.
    quint64 ownerID = 0;
};

using VideoToastSession = MediaToastSession<VideoToastUpdate>;
using AudioToastSession = MediaToastSession<AudioToastUpdate>;
