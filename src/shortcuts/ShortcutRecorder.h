#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "foundation/Scheduler.h"
#include "settings/ShortcutRecord.h"
#include "shortcuts/ShortcutRecorderState.h"
#include "ui/LayerWidget.h"

class KitButton;
class LocalKeyMonitor;
class ShortcutHelpButton;
class ShortcutRecorder;
struct InputEvent;

// The owner of a recorder, told of commits and clears. When told, the recorder already holds the
// new value and has stopped recording.
class ShortcutRecorderDelegate {
public:
    virtual ~ShortcutRecorderDelegate() = default;
    virtual void shortcutRecorderDidChange(ShortcutRecorder* recorder, const ShortcutRecord& shortcut) = 0;
    virtual void shortcutRecorderDidClear(ShortcutRecorder* recorder) = 0;
};

// The label of a recorder: one line, elided at the tail.
class ShortcutRecorderLabel : public QWidget {
public:
    explicit ShortcutRecorderLabel(QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor textColor() const { return m_color; }
    void setTextColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }
    int fittingWidth() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};

// The control with which every settings page records a keyboard shortcut: a click starts
// recording; key combinations, plain keys (where allowed), single modifiers and chords of
// modifiers by side and press order, Caps Lock and double taps become a ShortcutRecord.
class ShortcutRecorder : public LayerWidget {
    Q_OBJECT
public:
    enum class StylePreset { standard, preferenceInline, triggerModal };

    explicit ShortcutRecorder(QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    // MARK: Properties (owners set them in any order after creation)
    ShortcutRecorderDelegate* delegate = nullptr;
    std::function<void(bool)> onRecordingStateChange;

    const std::optional<ShortcutRecord>& shortcut() const { return m_shortcut; }
    void setShortcut(const std::optional<ShortcutRecord>& shortcut);
    bool allowsModifierOnlyShortcuts() const { return m_allowsModifierOnlyShortcuts; }
    void setAllowsModifierOnlyShortcuts(bool allows);
    bool allowsDoubleTapShortcuts() const { return m_allowsDoubleTapShortcuts; }
    void setAllowsDoubleTapShortcuts(bool allows);
    bool allowsPlainKeyShortcuts() const { return m_allowsPlainKeyShortcuts; }
    void setAllowsPlainKeyShortcuts(bool allows);
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled);
    StylePreset stylePreset() const { return m_stylePreset; }
    void setStylePreset(StylePreset preset);
    bool showsHelpButton() const { return m_showsHelpButton; }
    void setShowsHelpButton(bool shows);
    bool showsClearButtonInTriggerModal() const { return m_showsClearButtonInTriggerModal; }
    void setShowsClearButtonInTriggerModal(bool shows);
    double minimumIntrinsicWidth() const { return m_minimumIntrinsicWidth; }
    void setMinimumIntrinsicWidth(double width);
    QString helpText() const { return m_helpText; }
    void setHelpText(const QString& text);
    const std::optional<QString>& validationMessage() const { return m_validationMessage; }
    void setValidationMessage(const std::optional<QString>& message);
    bool isRecording() const { return m_isRecording; }

    // MARK: Recording
    virtual void beginRecording();
    virtual void stopRecording();
    virtual void handleKeyDown(const InputEvent& event);
    virtual void handleFlagsChanged(const InputEvent& event);
    virtual void clearRecording();
    virtual void commitCandidate(const ShortcutRecord& candidate);
    virtual void scheduleTapCommit(const std::optional<ShortcutTapSequenceState>& sequence);
    virtual void commitShortcut(const ShortcutRecord& shortcut);
    virtual void scheduleResignStop();
    virtual void playConflictShake();
    virtual void presentValidationFeedback(const QString& message, bool presentsToast);
    QList<quint16> modifierKeyCodes(quint64 flags) const;

    // MARK: Look
    virtual void setUpSubviews();
    virtual void updateLabel();
    virtual void updateAppearance();
    virtual void updateAccessoryButtons();
    virtual void applyStylePreset();
    QSize sizeHint() const override;

    // MARK: State (read by tests)
    const QList<quint16>& activeModifierKeyCodes() const { return m_activeModifierKeyCodes; }
    const ShortcutRecorderTapTrackingState& shortcutTapTrackingState() const { return m_shortcutTapTrackingState; }
    const ShortcutRecorderModifierOnlyTrackingState& modifierOnlyTrackingState() const
    {
        return m_modifierOnlyTrackingState;
    }
    const ShortcutRecorderValidationFeedbackState& validationFeedbackState() const { return m_validationFeedbackState; }
    ShortcutRecorderLabel* label() const { return m_label; }
    KitButton* clearButton() const { return m_clearButton; }
    ShortcutHelpButton* helpButton() const { return m_helpButton; }
    QWidget* keyboardIconView() const { return m_keyboardIconView; }
    double shakeOffset() const { return m_shakeOffset; }

    static QString defaultHelpText();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void viewDidChangeEffectiveAppearance() override { updateAppearance(); }

private:
    void applyToolTip();
    void setTapTrackingState(const ShortcutRecorderTapTrackingState& state);
    void setModifierOnlyTrackingState(const ShortcutRecorderModifierOnlyTrackingState& state);
    void resetTracking();
    void layoutSubviews();
    void invalidateIntrinsicSize();
    void clearValidationMessage();
    bool isDark() const;

    std::optional<ShortcutRecord> m_shortcut;
    bool m_allowsModifierOnlyShortcuts = false;
    bool m_allowsDoubleTapShortcuts = false;
    bool m_allowsPlainKeyShortcuts = false;
    bool m_isEnabled = true;
    StylePreset m_stylePreset = StylePreset::standard;
    bool m_showsHelpButton = false;
    bool m_showsClearButtonInTriggerModal = false;
    double m_minimumIntrinsicWidth = 100;
    QString m_helpText;
    bool m_isRecording = false;
    QWidget* m_keyboardIconView = nullptr;
    ShortcutRecorderLabel* m_label = nullptr;
    KitButton* m_clearButton = nullptr;
    ShortcutHelpButton* m_helpButton = nullptr;
    std::unique_ptr<LocalKeyMonitor> m_localEventMonitor;
    QList<quint16> m_activeModifierKeyCodes;
    ShortcutRecorderTapTrackingState m_shortcutTapTrackingState;
    ShortcutRecorderModifierOnlyTrackingState m_modifierOnlyTrackingState;
    ShortcutRecorderModifierOnlySuppressionState m_modifierOnlySuppressionState;
    ShortcutRecorderValidationFeedbackState m_validationFeedbackState;
    std::optional<QString> m_validationMessage;
    // Layout values (the constraints' constants) and the buttons' images.
    double m_iconLeading = 0, m_iconWidth = 0, m_iconHeight = 0;
    bool m_labelLeadingToIcon = false;
    double m_clearWidth = 12, m_helpWidth = 0;
    QString m_clearButtonDefaultImage, m_helpButtonDefaultImage;
    QColor m_keyboardIconTint;
    Scheduler::Handle m_pendingResignStopWorkItem = 0;
    Scheduler::Handle m_pendingShortcutTapCommitWorkItem = 0;
    double m_shakeOffset = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
