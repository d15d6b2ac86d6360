#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "actions/QuivyxAction.h"
#include "actions/model/BuiltInActionCategory.h"
#include "plugins/model/PluginIconTypes.h"

// Which content an action accepts, whether it may run without a selection, and its icon.

// Clipboard paste toolbar actions: the prefix and a non-blank remainder.
inline const QString clipboardPasteActionPrefix = QStringLiteral("com.Quivyx.clipboardHistory.pasteAction.");
bool isClipboardPasteIdentifier(const QString& identifier);
// The trimmed remainder of a clipboard paste identifier.
QString clipboardPasteActionID(const QString& identifier);

// None for plug-in actions; otherwise the category of the identifier.
std::optional<BuiltInActionCategory> categoryForAction(const QuivyxAction& action);
bool canRunWithoutSelection(const QuivyxAction& action);
std::optional<PluginExtensionKind> extensionKind(const QuivyxAction& action);
// An empty set accepts every kind.
PluginExtensionKinds supportedExtensionKinds(const QuivyxAction& action);
bool supportsExtensionKind(const QuivyxAction& action, PluginExtensionKind kind);
bool acceptsExtensionKind(const QuivyxAction& action, std::optional<PluginExtensionKind> kind);
bool acceptsAnyExtensionKind(const QuivyxAction& action, const PluginExtensionKinds& kinds);
bool supportsContent(const QuivyxAction& action, const TextContent& content);
bool supportsContext(const QuivyxAction& action, const ActionContext& context);

// The icon shown for an action.
struct BuiltInActionIconSource {
    std::optional<QString> iconName;
    std::optional<PluginIconType> iconType;
    std::optional<PluginLottieStillFrame> lottieStillFrame;
    std::optional<double> iconScale;
    bool operator==(const BuiltInActionIconSource&) const = default;

    static BuiltInActionIconSource forAction(const QuivyxAction& action);
};

// The text page lists the pinned translate actions first (the built-in one before its clones).
QList<QuivyxActionPtr> orderPinnedTranslateActionsFirst(const QList<QuivyxActionPtr>& actions,
                                                        BuiltInActionCategory category);
