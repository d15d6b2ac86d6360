#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "clipboard/model/CombinedPasteRecords.h"

// What the quick paste action editor holds: its fixed identity and the values its controls carry.
// A control that cannot be read is absent and falls back to a default, never to an error.
struct ClipboardPasteActionDraftInputs {
    QString draftActionID;
    double draftCreatedAt = 0;
    std::optional<ClipboardHistoryCombinedPasteAction> originalAction;
    QList<ClipboardHistoryCombinedPasteAction> existingActions;

    QString nameText;
    int kindSegment = 0;  // 0 combined, 1 single item
    // The count pop-up: a preset number, or the custom marker (then the custom text counts).
    std::optional<int> fixedCountItem = 3;
    bool customCountSelected = false;
    QString customCountText;
    std::optional<QString> positionValue;
    QString customItemNumberText;
    std::optional<QString> sourceValue;
    std::optional<QString> tagID;
    std::optional<QString> orderValue;
    std::optional<QString> formatValue;
};

namespace ClipboardPasteActionDraft {
inline constexpr qint64 customCountMinimum = 1;
inline constexpr qint64 customCountMaximum = 50000;
inline constexpr qint64 customItemNumberMinimum = 1;
inline constexpr qint64 customItemNumberMaximum = 999;
inline constexpr qint64 defaultCount = 3;
inline constexpr qint64 defaultItemNumber = 1;

// An optional sign and digits, nothing else, within 64 bits.
std::optional<qint64> parseInteger(const QString& text);
qint64 currentFixedCount(const ClipboardPasteActionDraftInputs& inputs);
qint64 currentCustomItemIndex(const ClipboardPasteActionDraftInputs& inputs);
bool isCustomFixedCountValid(const ClipboardPasteActionDraftInputs& inputs);
bool isCustomItemIndexValid(const ClipboardPasteActionDraftInputs& inputs);

// A fresh record from the controls; the shortcut and enabled state stay the edited action's.
ClipboardHistoryCombinedPasteAction makeDraftAction(const ClipboardPasteActionDraftInputs& inputs);
// None when the draft may be saved, else the one message to show.
std::optional<QString> validationMessage(const ClipboardHistoryCombinedPasteAction& draft,
                                         const std::optional<ClipboardHistoryCombinedPasteAction>& originalAction,
                                         const QList<ClipboardHistoryCombinedPasteAction>& existingActions,
                                         bool customFixedCountValid, bool customItemIndexValid);
// The same for the inputs' own draft.
std::optional<QString> validationMessage(const ClipboardPasteActionDraftInputs& inputs);

inline const QString actionShortcutUsagePrefix =
    QStringLiteral("com.Quivyx.clipboardHistory.combinedPaste.actionShortcut.");
inline const QString directRegistrationPrefix = QStringLiteral("com.Quivyx.clipboardHistory.combinedPaste.direct.");
}  // namespace ClipboardPasteActionDraft
