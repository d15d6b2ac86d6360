#pragma once

#include "feedback/ResultWindowController.h"

#include <QDateTime>
#include <QPointF>
#include <QPointer>

class FloatingGlassPanel;
class ImageToastIconButton;
class ImageToastPillButton;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

// What the video and audio result windows share: the floating panel, the source row with the
// pin, the prompt editor with its regenerate button, the save and share row, the pin state kept
// in the settings, and closing by itself when it loses focus unless pinned.
class MediaResultController : public ResultWindowController, public PinnableWindowController {
    Q_OBJECT
public:
    ~MediaResultController() override;
    QWidget* window() const override;
    bool isPinned() const override { return m_isPinned; }

    void present(const QPointF& origin);
    void moveAndFocus(const QPointF& origin);
    void applyPinState();
    void togglePin();
    bool shouldAutoClose() const;
    void closeIfNeeded();
    void suppressAutoClose(double seconds);
    bool hasPresentedWindow() const { return m_hasPresentedWindow; }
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
    virtual void windowWillClose() = 0;
    virtual void saveMedia() = 0;
    virtual void shareMedia() = 0;
    virtual void regenerate() = 0;

    QPointer<FloatingGlassPanel> m_panel;
    bool m_isPinned = false;
    bool m_hasPresentedWindow = false;
    QDateTime m_autoCloseSuppressedUntil;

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
