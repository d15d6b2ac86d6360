#pragma once

#include <QString>

// Identifiers of the global shortcuts' handlers.
namespace GlobalShortcutIdentifiers {
inline const QString pause = QStringLiteral("com.Quivyx.system.pause");
inline const QString clipboardHistoryShow = QStringLiteral("com.Quivyx.system.clipboardHistory.show");
inline const QString ocrTrigger = QStringLiteral("com.Quivyx.system.ocrTrigger");
inline const QString menuItemPrefix = QStringLiteral("com.Quivyx.preferences.menuItem.");
inline const QString basicPanelTriggerPrefix = QStringLiteral("com.Quivyx.system.basicPanelTrigger");
inline const QString combinedPasteDirectPrefix = QStringLiteral("com.Quivyx.clipboardHistory.combinedPaste.direct.");
inline const QString shortcutGroupPrefix = QStringLiteral("com.Quivyx.shortcutGroup.");
inline const QString toolbarHotKey = QStringLiteral("com.Quivyx.trigger.hotkey");
}  // namespace GlobalShortcutIdentifiers

// False for the pause, clipboard-history and text-recognition shortcuts, the preference menu items
// and the basic-panel triggers; true for every action shortcut.
bool isActionShortcutIdentifier(const QString& identifier);
