#pragma once

#include "clipboard/model/ClipboardHistoryTag.h"
#include "clipboard/model/ClipboardPasteActionDraft.h"
#include "clipboard/model/CombinedPasteRecords.h"

#include <QWidget>

#include <functional>
#include <optional>

class CustomSegmentedControl;
class GlassPaddedButton;
class PreferenceGlassSheetRootView;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The sheet in which one quick paste action is created or edited. It never edits the action in
// place: every decision is taken on a draft built from the controls. The shortcut is recorded in
// the action's row, not here.
class ClipboardPasteActionEditorViewController : public QWidget {
    Q_OBJECT
public:
    ClipboardPasteActionEditorViewController(std::optional<ClipboardHistoryCombinedPasteAction> originalAction,
                                             QList<ClipboardHistoryCombinedPasteAction> existingActions,
                                             std::function<void(const ClipboardHistoryCombinedPasteAction&)> onSave,
                                             std::function<void()> onDelete,
                                             QList<ClipboardHistoryTagSummary> tagSummaries, QWidget* parent = nullptr);

    void refreshControlState();
    void setCustomFixedCount(qint64 count);
    void setCustomItemIndex(qint64 index);
    ClipboardPasteActionDraftInputs draftInputs() const;

    void saveTapped();
    void deleteTapped();
    void cancelTapped();
    void fixedCountChanged();
    void customFixedCountFieldChanged();
    void customItemIndexFieldChanged();

    // Called when the sheet closes (after save, delete or cancel).
    std::function<void()> onDismiss;
    std::function<void()> beep;

    QLabel* titleLabel() const { return m_titleLabel; }
    QLineEdit* nameField() const { return m_nameField; }
    CustomSegmentedControl* kindSegmentedControl() const { return m_kind; }
    QComboBox* fixedCountPopup() const { return m_fixedCountPopup; }
    QLineEdit* customFixedCountField() const { return m_customFixedCountField; }
    QWidget* customFixedCountFieldStack() const { return m_customFixedCountFieldStack; }
    QComboBox* itemPositionPopup() const { return m_itemPositionPopup; }
    QLineEdit* customItemIndexField() const { return m_customItemIndexField; }
    QWidget* customItemIndexFieldStack() const { return m_customItemIndexFieldStack; }
    QComboBox* sourceFilterPopup() const { return m_sourceFilterPopup; }
    QComboBox* tagPopup() const { return m_tagPopup; }
    QWidget* tagFieldStack() const { return m_tagFieldStack; }
    QComboBox* orderPopup() const { return m_orderPopup; }
    QComboBox* formatPopup() const { return m_formatPopup; }
    QWidget* combinedOptionsStack() const { return m_combinedOptionsStack; }
    QWidget* singleItemOptionsStack() const { return m_singleItemOptionsStack; }
    QLabel* validationLabel() const { return m_validationLabel; }
    GlassPaddedButton* deleteButton() const { return m_deleteButton; }
    GlassPaddedButton* saveButton() const { return m_saveButton; }

protected:
    bool event(QEvent* event) override;

private:
    void buildSheet();
    void loadValues();
    void dismiss();
    void resizeToFitContent();

    std::optional<ClipboardHistoryCombinedPasteAction> m_originalAction;
    QList<ClipboardHistoryCombinedPasteAction> m_existingActions;
    std::function<void(const ClipboardHistoryCombinedPasteAction&)> m_onSave;
    std::function<void()> m_onDelete;
    QString m_draftActionID;
    double m_draftCreatedAt = 0;
    QList<ClipboardHistoryTagSummary> m_tagSummaries;

    PreferenceGlassSheetRootView* m_root = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_subtitleLabel = nullptr;
    QLineEdit* m_nameField = nullptr;
    CustomSegmentedControl* m_kind = nullptr;
    QComboBox* m_fixedCountPopup = nullptr;
    QLineEdit* m_customFixedCountField = nullptr;
    QSpinBox* m_customFixedCountStepper = nullptr;
    QWidget* m_customFixedCountFieldStack = nullptr;
    QComboBox* m_itemPositionPopup = nullptr;
    QLineEdit* m_customItemIndexField = nullptr;
    QSpinBox* m_customItemIndexStepper = nullptr;
    QWidget* m_customItemIndexFieldStack = nullptr;
    QComboBox* m_sourceFilterPopup = nullptr;
    QComboBox* m_tagPopup = nullptr;
    QComboBox* m_orderPopup = nullptr;
    QComboBox* m_formatPopup = nullptr;
    QWidget* m_tagFieldStack = nullptr;
    QWidget* m_combinedOptionsStack = nullptr;
    QWidget* m_singleItemOptionsStack = nullptr;
    QWidget* m_contentStack = nullptr;
    QLabel* m_validationLabel = nullptr;
    GlassPaddedButton* m_deleteButton = nullptr;
    GlassPaddedButton* m_cancelButton = nullptr;
    GlassPaddedButton* m_saveButton = nullptr;
    bool m_loading = false;
};
