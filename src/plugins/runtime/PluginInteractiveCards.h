#pragma once

#include <QtGlobal>

#include "access/ToastPresenter.h"
#include "feedback/ImageToastSession.h"
#include "feedback/MediaToastSession.h"

// The windows of interactive media cards, named by a number the presenter hands out. Main thread
// only. Tests install a recorder; the default drives the result windows.
class PluginInteractiveCardPresenter {
public:
    using CardID = quint64;

    virtual ~PluginInteractiveCardPresenter() = default;
    static PluginInteractiveCardPresenter& shared();
    static void install(PluginInteractiveCardPresenter* presenter);  // nullptr: the default; not owned

    // Whether the card's window is still open.
    virtual bool isOpen(CardID card) const;

    virtual CardID showImage(const ImageToastUpdate& update, const ImageToastSession& session, bool isPending,
                             const NotificationPosition& position);
    virtual void applyImage(CardID card, const ImageToastUpdate& update, const ImageToastSession& session,
                            bool isPending);
    virtual void replaceImageSession(CardID card, const ImageToastSession& session);

    virtual CardID showVideo(const VideoToastUpdate& update, const VideoToastSession& session, bool isPending,
                             const NotificationPosition& position);
    virtual void applyVideo(CardID card, const VideoToastUpdate& update, const VideoToastSession& session);
    virtual void replaceVideoSession(CardID card, const VideoToastSession& session);

    virtual CardID showAudio(const AudioToastUpdate& update, const AudioToastSession& session, bool isPending,
                             const NotificationPosition& position);
    virtual void applyAudio(CardID card, const AudioToastUpdate& update, const AudioToastSession& session);
    virtual void replaceAudioSession(CardID card, const AudioToastSession& session);
};
