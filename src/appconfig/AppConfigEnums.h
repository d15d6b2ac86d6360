#pragma once

#include <QList>
#include <QString>

#include "settings/StoredEnum.h"

// Closed sets of the per-application configuration records, stored by their case names.

enum class QuickTriggerGesture { swipeLeft, swipeRight, doubleTap };
enum class QuickTriggerTiming { before, after };
enum class QuickTriggerTargetKind { quivyx, builtInAction, plugin };
enum class QuickPasteTriggerActionKind {
    none,
    quickPasteActions,
    openQuivyxClipboard,
    launchApplication,
    sendShortcut
};
enum class EnhancedTriggerKind { doubleClick, swipeLeft, swipeRight, slide };
enum class ClipboardTriggerShortcutMode { inheritGlobal, custom, none };
enum class QuickPasteTriggerShortcutMode { inheritGlobal, custom, none };
enum class TriggerBypassShortcutMode { inheritGlobal, custom, none };
enum class BasicPanelTriggerShortcutMode { inheritGlobal, custom, defaultCommandC };

// Declaration order is the stored case list; the offered order of gestures is separate below.
QUIVYX_STORED_ENUM(QuickTriggerGesture, {QuickTriggerGesture::swipeLeft, "swipeLeft"},
                   {QuickTriggerGesture::swipeRight, "swipeRight"}, {QuickTriggerGesture::doubleTap, "doubleTap"});
QUIVYX_STORED_ENUM(QuickTriggerTiming, {QuickTriggerTiming::before, "before"}, {QuickTriggerTiming::after, "after"});
QUIVYX_STORED_ENUM(QuickTriggerTargetKind, {QuickTriggerTargetKind::quivyx, "quivyx"},
                   {QuickTriggerTargetKind::builtInAction, "builtInAction"},
                   {QuickTriggerTargetKind::plugin, "plugin"});
QUIVYX_STORED_ENUM(QuickPasteTriggerActionKind, {QuickPasteTriggerActionKind::none, "none"},
                   {QuickPasteTriggerActionKind::quickPasteActions, "quickPasteActions"},
                   {QuickPasteTriggerActionKind::openQuivyxClipboard, "openQuivyxClipboard"},
                   {QuickPasteTriggerActionKind::launchApplication, "launchApplication"},
                   {QuickPasteTriggerActionKind::sendShortcut, "sendShortcut"});
QUIVYX_STORED_ENUM(EnhancedTriggerKind, {EnhancedTriggerKind::doubleClick, "doubleClick"},
                   {EnhancedTriggerKind::swipeLeft, "swipeLeft"}, {EnhancedTriggerKind::swipeRight, "swipeRight"},
                   {EnhancedTriggerKind::slide, "slide"});
QUIVYX_STORED_ENUM(ClipboardTriggerShortcutMode, {ClipboardTriggerShortcutMode::inheritGlobal, "inheritGlobal"},
                   {ClipboardTriggerShortcutMode::custom, "custom"}, {ClipboardTriggerShortcutMode::none, "none"});
QUIVYX_STORED_ENUM(QuickPasteTriggerShortcutMode, {QuickPasteTriggerShortcutMode::inheritGlobal, "inheritGlobal"},
                   {QuickPasteTriggerShortcutMode::custom, "custom"}, {QuickPasteTriggerShortcutMode::none, "none"});
QUIVYX_STORED_ENUM(TriggerBypassShortcutMode, {TriggerBypassShortcutMode::inheritGlobal, "inheritGlobal"},
                   {TriggerBypassShortcutMode::custom, "custom"}, {TriggerBypassShortcutMode::none, "none"});
QUIVYX_STORED_ENUM(BasicPanelTriggerShortcutMode, {BasicPanelTriggerShortcutMode::inheritGlobal, "inheritGlobal"},
                   {BasicPanelTriggerShortcutMode::custom, "custom"},
                   {BasicPanelTriggerShortcutMode::defaultCommandC, "defaultCommandC"});

// swipeRight, swipeLeft, doubleTap: the offered and canonical order of gestures.
const QList<QuickTriggerGesture>& quickTriggerGestureOrder();
// Also accepts the legacy "tap" for doubleTap.
std::optional<QuickTriggerGesture> quickTriggerGestureFromString(const QString& text);
// The offered enhanced gestures (slide is not offered).
QList<EnhancedTriggerKind> offeredEnhancedTriggerKinds();

namespace QuickPasteTriggerActionKinds {
// The menu title; the English key falls back to the Chinese default text when no translation exists.
QString displayName(QuickPasteTriggerActionKind kind);
}  // namespace QuickPasteTriggerActionKinds
