#pragma once

#include "access/ToastPresenter.h"
#include "feedback/AudioToastController.h"
#include "feedback/MediaToastSession.h"
#include "feedback/NotificationManager.h"
#include "feedback/VideoToastController.h"
#include "foundation/Queues.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

// What a producer of interactive media results (the plug-in interface) gives its sessions: who
// it is, how to call its script back, its record of native sessions and its idle release.
class InteractiveMediaProducer {
public:
    virtual ~InteractiveMediaProducer() = default;
    virtual QString pluginIdentifier() const = 0;
    // Calls the script function asynchronously on the producer's callback queue.
    virtual void callBack(const QVariant& callback, const QVariantMap& argument) = 0;
    virtual void registerNativeSession(const QString& kind, const QString& sessionID) = 0;
    virtual void unregisterNativeSession(const QString& kind, const QString& sessionID) = 0;
    virtual void scheduleIdleHostRelease(double delaySeconds) = 0;
    virtual NotificationPosition defaultPosition() const { return NotificationPosition::topRight; }
};

// An error of an interactive media session; its description is the message.
class PluginInteractiveMediaSessionError : public std::runtime_error {
public:
    explicit PluginInteractiveMediaSessionError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct InteractiveVideoMedia {
    using Update = VideoToastUpdate;
    using Session = VideoToastSession;
    using Controller = VideoToastController;
    static inline const QString kind = QStringLiteral("video");
    static Controller* show(NotificationManager& presenter, const Update& u, const Session& s, bool pending,
                            const NotificationPosition& position)
    {
        return presenter.showVideoToast(u.videoURL, u.titlePrefix, s, pending, position);
    }
    static void apply(NotificationManager& presenter, Controller* c, const Update& u, const Session& s)
    {
        presenter.applyVideoToastUpdate(c, u, s);
    }
    static void replaceSession(NotificationManager& presenter, Controller* c, const Session& s)
    {
        presenter.updateVideoToastSession(c, s);
    }
};

struct InteractiveAudioMedia {
    using Update = AudioToastUpdate;
    using Session = AudioToastSession;
    using Controller = AudioToastController;
    static inline const QString kind = QStringLiteral("audio");
    static Controller* show(NotificationManager& presenter, const Update& u, const Session& s, bool pending,
                            const NotificationPosition& position)
    {
        return presenter.showAudioToast(u.audioURL, u.audioData, u.titlePrefix, s, pending, position);
    }
    static void apply(NotificationManager& presenter, Controller* c, const Update& u, const Session& s)
    {
        presenter.applyAudioToastUpdate(c, u, s);
    }
    static void replaceSession(NotificationManager& presenter, Controller* c, const Session& s)
    {
        presenter.updateAudioToastSession(c, s);
    }
};

// What one payload asks for (resolved by the producer).
template <class Media>
struct ResolvedInteractiveMediaPresentation {
    typename Media::Update update;
    NotificationPosition position = NotificationPosition::topRight;
    bool showsPendingPlaceholder = false;
    bool isGenerating = false;
    std::optional<QString> statusMessage;
};
using ResolvedInteractiveVideoPresentation = ResolvedInteractiveMediaPresentation<InteractiveVideoMedia>;
using ResolvedInteractiveAudioPresentation = ResolvedInteractiveMediaPresentation<InteractiveAudioMedia>;

// The link between one interactive session of a producer and the window that shows it.
template <class Media>
class PluginInteractiveMediaSessionBridge {
public:
    using Completion = typename Media::Session::Completion;
    PluginInteractiveMediaSessionBridge(QString id, QVariant callback)
        : sessionID(std::move(id)), onRegenerateCallback(std::move(callback)), ownerID(nextOwnerID()++)
    {}
    const QString sessionID;
    const QVariant onRegenerateCallback;  // invalid or null: none
    const quint64 ownerID;
    std::optional<QString> prompt;
    std::optional<QString> posterFooterText;
    std::optional<QString> statusMessage;
    bool isGenerating = false;
    std::optional<NotificationPosition> position;
    QPointer<typename Media::Controller> toastController;
    Completion pendingCompletion;

    bool hasCallback() const { return onRegenerateCallback.isValid() && !onRegenerateCallback.isNull(); }

private:
    static std::atomic<quint64>& nextOwnerID()
    {
        static std::atomic<quint64> next{1};
        return next;
    }
};
using PluginInteractiveVideoSessionBridge = PluginInteractiveMediaSessionBridge<InteractiveVideoMedia>;
using PluginInteractiveAudioSessionBridge = PluginInteractiveMediaSessionBridge<InteractiveAudioMedia>;

// The interactive sessions of one producer for one medium: show, update and fail calls from the
// producer's queue; regenerate and close handlers from the window. Window work runs on the main
// thread; table and bridge changes happen under one lock, never held while calling out.
template <class Media>
class PluginInteractiveMediaSessions {
public:
    using Bridge = PluginInteractiveMediaSessionBridge<Media>;
    using Completion = typename Media::Session::Completion;
    using Presentation = ResolvedInteractiveMediaPresentation<Media>;
    using Resolution = std::variant<Presentation, QString>;  // a presentation or an error message

    PluginInteractiveMediaSessions(InteractiveMediaProducer* producer, NotificationManager* presenter = nullptr)
        : m_state(std::make_shared<State>())
    {
        m_state->producer = producer;
        m_state->presenter = presenter ? presenter : &NotificationManager::shared();
    }
    ~PluginInteractiveMediaSessions()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->producer = nullptr;  // handlers outliving the producer find it gone
    }

    std::shared_ptr<Bridge> bridge(const QString& sessionID) const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->table.value(sessionID);
    }

    // Returns the session identifier.
    QString show(const std::optional<QString>& requestedID, const QVariant& callback, const Resolution& resolution)
    {
        const QString id = requestedID.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        auto b = std::make_shared<Bridge>(id, callback);
        {
            std::lock_guard lock(m_state->mutex);
            m_state->table.insert(id, b);
        }
        m_state->producer->registerNativeSession(Media::kind, id);
        if (auto* error = std::get_if<QString>(&resolution)) {
            removeSession(m_state, id);
            showInfoToast(QStringLiteral("Failed to show the %1 card: ").arg(Media::kind) + *error);
            return id;
        }
        const Presentation& p = std::get<Presentation>(resolution);
        adoptPresentation(b, p);
        const typename Media::Session session = makeSession(m_state, b);
        std::weak_ptr<State> weak = m_state;
        MainQueue::async([weak, b, p, session] {
            auto state = weak.lock();
            if (!state) return;
            b->toastController =
                Media::show(*state->presenter, p.update, session, p.showsPendingPlaceholder, p.position);
        });
        return id;
    }

    void update(const QString& sessionID, const Resolution& resolution)
    {
        std::shared_ptr<Bridge> b = bridge(sessionID);
        if (!b) return;
        if (auto* error = std::get_if<QString>(&resolution)) {
            Completion pending = takePending(b);
            if (pending) return pending(std::make_exception_ptr(PluginInteractiveMediaSessionError(*error)));
            showInfoToast(QStringLiteral("Failed to update the %1 card: ").arg(Media::kind) + *error);
            return;
        }
        const Presentation& p = std::get<Presentation>(resolution);
        adoptPresentation(b, p);
        if (Completion pending = takePending(b)) return pending(p.update);
        const typename Media::Session session = makeSession(m_state, b);
        std::weak_ptr<State> weak = m_state;
        MainQueue::async([weak, b, p, session] {
            auto state = weak.lock();
            if (!state) return;
            if (auto* window = holdingWindow(b))
                Media::apply(*state->presenter, window, p.update, session);
            else
                b->toastController = Media::show(*state->presenter, p.update, session, false, p.position);
        });
    }

    void fail(const QString& sessionID, const QString& message)
    {
        std::shared_ptr<Bridge> b = bridge(sessionID);
        if (!b) return;
        if (Completion pending = takePending(b))
            return pending(std::make_exception_ptr(PluginInteractiveMediaSessionError(message)));
        {
            std::lock_guard lock(m_state->mutex);
            b->statusMessage = message;
            b->isGenerating = false;
        }
        const typename Media::Session session = makeSession(m_state, b);
        std::weak_ptr<State> weak = m_state;
        MainQueue::async([weak, b, session, message] {
            auto state = weak.lock();
            if (!state) return;
            if (auto* window = holdingWindow(b))
                Media::replaceSession(*state->presenter, window, session);
            else
                ToastPresenter::shared().showToast(ToastKind::info, std::nullopt, message, 2.0,
                                                   b->position.value_or(NotificationPosition::topRight));
        });
    }

private:
    struct State {
        std::mutex mutex;
        QHash<QString, std::shared_ptr<Bridge>> table;
        InteractiveMediaProducer* producer = nullptr;
        NotificationManager* presenter = nullptr;
    };

    // The bridge's window while it still shows this session; a window another session took
    // over is not this session's any more.
    static typename Media::Controller* holdingWindow(const std::shared_ptr<Bridge>& b)
    {
        typename Media::Controller* window = b->toastController;
        if (!window || !window->session() || window->session()->ownerID != b->ownerID) return nullptr;
        return window;
    }

    void adoptPresentation(const std::shared_ptr<Bridge>& b, const Presentation& p) const
    {
        std::lock_guard lock(m_state->mutex);
        b->prompt = p.update.prompt;
        b->posterFooterText = p.update.posterFooterText;
        b->statusMessage = p.statusMessage;
        b->isGenerating = p.isGenerating;
        b->position = p.position;
    }

    static void showInfoToast(const QString& text)
    {
        MainQueue::async([text] {
            ToastPresenter::shared().showToast(ToastKind::info, std::nullopt, text, 2.0,
                                               NotificationPosition::topRight);
        });
    }

    static Completion takePending(const std::shared_ptr<Bridge>& b)
    {
        Completion pending;
        std::swap(pending, b->pendingCompletion);
        return pending;
    }

    static void removeSession(const std::shared_ptr<State>& state, const QString& id)
    {
        InteractiveMediaProducer* producer = nullptr;
        {
            std::lock_guard lock(state->mutex);
            state->table.remove(id);
            producer = state->producer;
        }
        if (producer) producer->unregisterNativeSession(Media::kind, id);
    }

    static typename Media::Session makeSession(const std::shared_ptr<State>& state, const std::shared_ptr<Bridge>& b)
    {
        typename Media::Session s;
        std::weak_ptr<State> weak = state;
        {
            std::lock_guard lock(state->mutex);
            s.prompt = b->prompt;
            s.posterFooterText = b->posterFooterText;
            s.statusMessage = b->statusMessage;
            s.isGenerating = b->isGenerating;
            s.sourcePluginIdentifier = state->producer ? state->producer->pluginIdentifier() : QString();
        }
        s.regenerateButtonTitle = QStringLiteral("Regenerate");
        s.ownerID = b->ownerID;
        s.onClose = [weak, b] {
            auto state = weak.lock();
            if (!state) return;
            removeSession(state, b->sessionID);
            InteractiveMediaProducer* producer = nullptr;
            {
                std::lock_guard lock(state->mutex);
                producer = state->producer;
            }
            if (producer) producer->scheduleIdleHostRelease(0.5);
        };
        if (b->hasCallback()) {
            s.onRegenerate = [weak, b](const QString& prompt, Completion completion) {
                auto state = weak.lock();
                InteractiveMediaProducer* producer = nullptr;
                if (state) {
                    std::lock_guard lock(state->mutex);
                    producer = state->producer;
                    if (producer) {
                        b->prompt = prompt;
                        b->pendingCompletion = completion;  // an earlier one is dropped unanswered
                    }
                }
                if (!producer) {
                    completion(std::make_exception_ptr(PluginInteractiveMediaSessionError(
                        QStringLiteral("The %1 card session is no longer available.").arg(Media::kind))));
                    return;
                }
                producer->callBack(b->onRegenerateCallback,
                                   {{QStringLiteral("sessionID"), b->sessionID}, {QStringLiteral("prompt"), prompt}});
            };
        }
        return s;
    }

    std::shared_ptr<State> m_state;
};

using PluginInteractiveVideoSessions = PluginInteractiveMediaSessions<InteractiveVideoMedia>;
using PluginInteractiveAudioSessions = PluginInteractiveMediaSessions<InteractiveAudioMedia>;
