#pragma once

#include "feedback/MediaToastSession.h"
#include "feedback/ResultWindowController.h"
#include "foundation/Queues.h"

#include <QUrl>
#include <QWidget>

#include <optional>

class FloatingGlassPanel;
class ImageToastIconButton;
class ImageToastPillButton;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

// What the video and audio result windows share: the floating panel, the source row with the
// pin, the prompt editor with its regenerate button, the save and share row, the pin state kept
// in the settings, and closing by itself when it loses focus unless pinned.
class MediaResultController : public FloatingResultWindowController {
    Q_OBJECT
public:
    ~MediaResultController() override;

    void applyPinState() override;
    void togglePin();
    void suppressAutoClose(double seconds);
    void setHasPresentedWindow(bool presented) { m_hasPresentedWindow = presented; }

    QLabel* sourceTitleLabel() const { return m_sourceTitleLabel; }
    QWidget* promptSection() const { return m_promptSection; }
    QPlainTextEdit* promptTextView() const { return m_promptTextView; }
    ImageToastIconButton* pinButton() const { return m_pinButton; }
    ImageToastIconButton* regenerateButton() const { return m_regenerateButton; }
    ImageToastPillButton* saveButton() const { return m_saveButton; }
    ImageToastPillButton* shareButton() const { return m_shareButton; }

protected:
    MediaResultController(QString pinnedKey, bool pinnedWhenUnset, const QString& promptCaption,
                          const QString& saveTitle, const QString& saveSymbol, const QString& saveTooltip,
                          const QString& shareTooltip);
    // The middle row (preview or playback strip) goes into this layout.
    QVBoxLayout* mediaLayout() const { return m_mediaLayout; }
    void setSourceIdentity(const QString& title, const QString& symbol);
    void setPromptText(const QString& text);
    void setRegenerateAvailable(bool available, bool enabled);
    void showOutcomeMessage(const QString& message);
    void finishBuilding();
    QString editedPrompt() const;

    // The toasts that tell how saving from a URL ended.
    struct SaveMessages {
        QString saved;
        QString downloadFailed;
        QString copyFailed;
    };
    // Copies a local file or downloads a remote one to the path, then tells how it went.
    void saveFromURL(const QUrl& source, const QString& destinationPath, const SaveMessages& messages);
    void shareURL(const std::optional<QUrl>& url);
    virtual void windowWillClose() = 0;
    virtual void saveMedia() = 0;
    virtual void shareMedia() = 0;
    virtual void regenerate() = 0;

private:
    QString m_pinnedKey;
    QLabel* m_sourceIconImageView = nullptr;
    QLabel* m_sourceTitleLabel = nullptr;
    QWidget* m_promptSection = nullptr;
    QPlainTextEdit* m_promptTextView = nullptr;
    QVBoxLayout* m_mediaLayout = nullptr;
    ImageToastIconButton* m_pinButton = nullptr;
    ImageToastIconButton* m_regenerateButton = nullptr;
    ImageToastPillButton* m_saveButton = nullptr;
    ImageToastPillButton* m_shareButton = nullptr;
};

// What the video and audio windows do alike with their session: the prompt shown, regenerating
// from the edited prompt, a new clip resetting the session's progress, and ending the session
// once when the window closes.
template <class MediaUpdate>
class SessionMediaResultController : public MediaResultController {
public:
    using Update = MediaUpdate;
    using Session = MediaToastSession<Update>;

    const std::optional<Session>& session() const { return m_session; }
    void setSession(const Session& session)
    {
        m_session = session;
        refreshState();
        updateContentSize();
    }
    QString promptText() const
    {
        if (m_session && m_session->prompt) return *m_session->prompt;
        return m_promptFallbackText.value_or(QString());
    }
    virtual void apply(const Update& update, const std::optional<Session>& session) = 0;
    virtual void refreshState() = 0;
    virtual void updateContentSize() = 0;

protected:
    using MediaResultController::MediaResultController;

    // Takes a new clip's prompt and the session it comes with (or keeps the current one).
    void adoptUpdate(const Update& update, const std::optional<Session>& session)
    {
        m_promptFallbackText = update.prompt;
        std::optional<Session> base = session ? session : m_session;
        if (!base) return;
        // A session that takes the window over ends the one it displaces.
        if (session && m_session && m_session->ownerID != session->ownerID && m_session->onClose) m_session->onClose();
        if (update.prompt) base->prompt = update.prompt;
        base->posterFooterText = update.posterFooterText;
        base->statusMessage.reset();
        base->isGenerating = false;
        m_session = base;
    }

    // Shows the source, the prompt and the regenerate button; answers whether it is generating.
    bool refreshSessionHeader(const QString& defaultSource, const QString& xaiTitle, const QString& title,
                              const QString& symbol)
    {
        const bool generating = m_session && m_session->isGenerating;
        const QString source =
            m_session && m_session->sourcePluginIdentifier ? *m_session->sourcePluginIdentifier : defaultSource;
        setSourceIdentity(source.contains(QLatin1String("xai")) ? xaiTitle : title, symbol);
        setPromptText(promptText());
        const bool canRegenerate = m_session && m_session->onRegenerate;
        promptSection()->setVisible(!(promptText().trimmed().isEmpty() && !canRegenerate));
        setRegenerateAvailable(canRegenerate, !generating);
        return generating;
    }

    void regenerate() override
    {
        if (!m_session || !m_session->onRegenerate) return;
        const QString prompt = editedPrompt();
        m_session->isGenerating = true;
        m_session->statusMessage = QStringLiteral("Regenerating...");
        refreshState();
        QPointer<SessionMediaResultController> self(this);
        m_session->onRegenerate(prompt, [self](std::variant<Update, std::exception_ptr> result) {
            MainQueue::async([self, result] {
                if (!self) return;
                if (auto* update = std::get_if<Update>(&result)) return self->apply(*update, std::nullopt);
                QString description;
                try {
                    std::rethrow_exception(std::get<std::exception_ptr>(result));
                } catch (const std::exception& e) {
                    description = QString::fromUtf8(e.what());
                } catch (...) {}
                if (!self->m_session) return;
                self->m_session->isGenerating = false;
                self->m_session->statusMessage = description;
                self->refreshState();
            });
        });
    }

    void windowWillClose() override
    {
        if (m_closeNotified) return;
        m_closeNotified = true;
        if (m_session && m_session->onClose) m_session->onClose();
    }

    std::optional<QString> m_promptFallbackText;
    std::optional<Session> m_session;

private:
    bool m_closeNotified = false;
};
