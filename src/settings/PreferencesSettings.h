#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

#include "clipboard/model/CombinedPasteRecords.h"
#include "settings/PreferencesKeys.h"
#include "settings/ToolbarAppearanceTypes.h"

// The plain-valued settings of the suite as one table: each entry names its key, kind,
// registered default, the value a reader gets when nothing usable is stored, its normalisers and
// the notifications its setter posts. PreferencesManager::value / setValue read and write them.
enum class SettingKind { boolean, integer, real, text, textList };

// How a setter writes: every call, or only when the value differs from what reads now.
enum class SettingWrite { always, whenChanged };

class PreferencesManager;

struct SettingSpec {
    QString key;
    SettingKind kind = SettingKind::boolean;
    QVariant registeredDefault;  // invalid: not registered
    QVariant fallback;           // answered when absent (and unregistered) or of another kind
    // Applied to a stored value of the right kind when it is read / before it is written.
    std::function<QVariant(const QVariant&)> readNormalizer;
    std::function<QVariant(const QVariant&)> writeNormalizer;
    QStringList notifications;  // posted by the setter, in order, after the write
    SettingWrite write = SettingWrite::always;
    // A flag that may be turned off only while this other flag reads true (otherwise the call
    // does nothing), so toolbar items always show an icon, a title or both.
    QString requiresOtherTrueToTurnOff;
    // Run after the value is stored (appearance mode: applies it and posts its notification).
    std::function<void(PreferencesManager&)> afterWrite;
};

// A table entry with the type its accessor answers: bool, qint64, double, QString, QStringList
// or a stored enumeration (kept as its case name).
template <typename T>
struct Setting {
    SettingSpec spec;
};

namespace Settings {
extern const Setting<bool> isQuivyxEnabled;
extern const Setting<AppAppearanceMode> appAppearanceMode;
extern const Setting<ToolbarPosition> toolbarPosition;
extern const Setting<qint64> toolbarOffsetX;
extern const Setting<qint64> toolbarOffsetY;
extern const Setting<ToolbarOrientation> toolbarOrientation;
extern const Setting<bool> toolbarShowIcon;
extern const Setting<bool> toolbarShowText;
extern const Setting<bool> toolbarShowShortcut;
extern const Setting<qint64> toolbarDelay;
extern const Setting<ToolbarSizeMode> toolbarSizeMode;
extern const Setting<ToolbarIconAnimationMode> toolbarIconAnimationMode;
extern const Setting<QString> toolbarTriggerKey;
extern const Setting<QString> toolbarAccentColor;
extern const Setting<QString> toolbarBackgroundColor;
extern const Setting<double> toolbarBackgroundOpacity;
extern const Setting<bool> toolbarUsesMaterialBackground;
extern const Setting<bool> toolbarUsesSolidBackground;
extern const Setting<QString> toolbarTextColor;
extern const Setting<bool> isHotkeyTriggerEnabled;
extern const Setting<bool> isClipboardTriggerEnabled;
extern const Setting<QString> selectionModifierResponseMode;  // "instant" or "compatible"
extern const Setting<double> selectionModifierCompatibilityDelay;
extern const Setting<bool> isServicesTriggerEnabled;
extern const Setting<bool> isOCRTriggerEnabled;
extern const Setting<bool> isOCRSlideSelectionTriggerEnabled;
extern const Setting<bool> isFileDragTriggerEnabled;
extern const Setting<bool> isFileDragCustomActionsEnabled;
extern const Setting<bool> copyOCRRecognizedTextToClipboardByDefault;
extern const Setting<bool> isOCRAutoShowToolbarEnabled;
extern const Setting<bool> showsOCRRecognizedTextPanelByDefault;
extern const Setting<bool> showsOCRTextOverlayByDefault;
extern const Setting<bool> isOCRAutoTranslateEnabled;
extern const Setting<bool> showsOCRTranslationOverlayByDefault;
extern const Setting<bool> showsOCRTranslationPanelByDefault;
extern const Setting<ClipboardHistoryCombinedPasteOrder> clipboardHistoryCombinedPasteOrder;
extern const Setting<ClipboardHistoryCombinedPasteOrder> clipboardHistoryClickCombinedPasteOrder;
extern const Setting<QString> clipboardHistoryCombinedPasteSeparator;
extern const Setting<ClipboardHistoryMixedCombinedPasteFileMode> clipboardHistoryMixedCombinedPasteFileMode;
extern const Setting<bool> clipboardHistoryAutoFavoriteFrequentCopies;
extern const Setting<qint64> clipboardHistoryAutoFavoriteCopyThreshold;
extern const Setting<qint64> clipboardHistoryStorageLimit;
extern const Setting<bool> clipboardHistorySourceFileAssetSyncLimitsEnabled;
extern const Setting<bool> clipboardHistoryFollowsMouse;
extern const Setting<bool> clipboardHistoryWindowPinned;
extern const Setting<ClipboardHistoryClickAction> clipboardHistoryImageClickAction;
extern const Setting<ClipboardHistoryClickAction> clipboardHistoryContentClickAction;
extern const Setting<ClipboardHistoryClickAction> clipboardHistoryTimestampClickAction;
extern const Setting<QStringList> clipboardHistoryIgnoredPasteboardTypes;
extern const Setting<bool> clipboardHistoryPasteAsPlainText;
extern const Setting<bool> cloudSyncEnabled;
extern const Setting<bool> cloudSyncClipboardHistoryEnabled;
extern const Setting<bool> cloudSyncAppSettingsEnabled;
extern const Setting<bool> cloudSyncSecureConfigurationsEnabled;
extern const Setting<bool> cloudSyncLocalPluginPackagesEnabled;
// Not registered.
extern const Setting<bool> translateGlobalShortcutUsesClipboard;
extern const Setting<bool> isTranslateShortcutInstalled;
extern const Setting<InstalledPluginSortMode> installedPluginSortMode;
extern const Setting<qint64> defaultPinnedPreferenceMenuItemsVersion;

// Every entry; the registered ones first, in the order they are registered.
const QList<const SettingSpec*>& all();
// The registered defaults as one map.
QVariantMap registeredDefaults();
}  // namespace Settings
