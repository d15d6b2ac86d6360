#include "appconfig/TriggerShortcutResolutions.h"

#include "actions/model/ModifierOnlyShortcut.h"
#include "appconfig/TriggerDiagnostics.h"
#include "settings/PreferencesManager.h"

namespace {

QString shortcutText(const std::optional<ShortcutRecord>& s)
{
    return diagnosticText(s);
}

// The global scope's resolutions carry no bundle identifier (their texts print "global" / "nil").
std::optional<QString> resolutionBundleID(const AppConfig& effective)
{
    if (effective.isGlobalScope()) return std::nullopt;
    return effective.bundleID;
}

}  // namespace

const ShortcutRecord& plainCommandCShortcut()
{
    static const ShortcutRecord shortcut = [] {
        ShortcutRecord s;
        s.keyCode = 8;
        s.modifierFlags = ShortcutRecord::commandFlag;
        return s;
    }();
    return shortcut;
}

bool isSingleTapCommandC(const ShortcutRecord& shortcut)
{
    return shortcut.tapCount <= 1 && shortcut.matchesPhysicalInput(plainCommandCShortcut());
}

// MARK: Modes

ClipboardTriggerShortcutMode effectiveClipboardTriggerShortcutMode(const AppConfig& c,
                                                                   const std::optional<ShortcutRecord>& global)
{
    using M = ClipboardTriggerShortcutMode;
    if (c.isGlobalScope()) return global ? M::custom : M::none;
    if (isTrue(c.behavior.inheritsBasicTriggerConfig)) return M::inheritGlobal;
    if (c.behavior.clipboardTriggerShortcutMode) return *c.behavior.clipboardTriggerShortcutMode;
    return c.behavior.clipboardTriggerShortcut ? M::custom : M::inheritGlobal;
}

QuickPasteTriggerShortcutMode effectiveQuickPasteTriggerShortcutMode(const AppConfig& c,
                                                                     const std::optional<ShortcutRecord>&)
{
    using M = QuickPasteTriggerShortcutMode;
    if (c.isGlobalScope()) {
        if (c.behavior.quickPasteTriggerShortcutMode && *c.behavior.quickPasteTriggerShortcutMode != M::inheritGlobal)
            return *c.behavior.quickPasteTriggerShortcutMode;
        return c.behavior.quickPasteTriggerShortcut ? M::custom : M::none;
    }
    if (isTrue(c.behavior.inheritsQuickPasteTriggerConfig)) return M::inheritGlobal;
    if (c.behavior.quickPasteTriggerShortcutMode) return *c.behavior.quickPasteTriggerShortcutMode;
    return c.behavior.quickPasteTriggerShortcut ? M::custom : M::inheritGlobal;
}

TriggerBypassShortcutMode effectiveTriggerBypassShortcutMode(const AppConfig& c,
                                                             const std::optional<ShortcutRecord>& global)
{
    using M = TriggerBypassShortcutMode;
    if (c.isGlobalScope()) return global ? M::custom : M::none;
    if (c.behavior.triggerBypassShortcutMode) return *c.behavior.triggerBypassShortcutMode;
    return c.behavior.triggerBypassHoldShortcut ? M::custom : M::inheritGlobal;
}

BasicPanelTriggerShortcutMode effectiveBasicPanelTriggerShortcutMode(const AppConfig& c,
                                                                     const std::optional<ShortcutRecord>& global)
{
    using M = BasicPanelTriggerShortcutMode;
    if (c.isGlobalScope()) return global ? M::custom : M::defaultCommandC;
    if (isTrue(c.behavior.inheritsBasicTriggerConfig)) return M::inheritGlobal;
    if (c.behavior.basicPanelTriggerShortcutMode) return *c.behavior.basicPanelTriggerShortcutMode;
    return c.behavior.basicPanelTriggerShortcut ? M::custom : M::inheritGlobal;
}

ShortcutRecord effectiveBasicPanelTriggerShortcut(const AppConfig& c, const std::optional<ShortcutRecord>& global)
{
    switch (effectiveBasicPanelTriggerShortcutMode(c, global)) {
    case BasicPanelTriggerShortcutMode::inheritGlobal: return global.value_or(plainCommandCShortcut());
    case BasicPanelTriggerShortcutMode::custom:
        if (c.isGlobalScope()) return global.value_or(plainCommandCShortcut());
        return c.behavior.basicPanelTriggerShortcut.value_or(plainCommandCShortcut());
    case BasicPanelTriggerShortcutMode::defaultCommandC: break;
    }
    return plainCommandCShortcut();
}

// MARK: Builders

ClipboardTriggerResolution makeClipboardTriggerResolution(const AppConfig& own, const AppConfig& effective,
                                                          const std::optional<ShortcutRecord>& global)
{
    using M = ClipboardTriggerShortcutMode;
    ClipboardTriggerResolution r;
    r.bundleID = resolutionBundleID(effective);
    r.mode = effectiveClipboardTriggerShortcutMode(own, global);
    r.usesGlobalShortcut = !own.isGlobalScope() && r.mode == M::inheritGlobal;
    if (r.mode == M::inheritGlobal)
        r.storedShortcut = global;
    else if (r.mode == M::custom)
        r.storedShortcut = own.isGlobalScope() ? global : own.behavior.clipboardTriggerShortcut;
    switch (effectiveClipboardTriggerShortcutMode(effective, global)) {
    case M::inheritGlobal: r.effectiveShortcut = global; break;
    case M::custom:
        r.effectiveShortcut = effective.isGlobalScope() ? global : effective.behavior.clipboardTriggerShortcut;
        break;
    case M::none: break;
    }
    r.isEnabled = !isTrue(effective.behavior.isClipboardTriggerDisabled);
    return r;
}

QuickPasteTriggerResolution makeQuickPasteTriggerResolution(const AppConfig& own, const AppConfig& effective,
                                                            const std::optional<ShortcutRecord>& global)
{
    using M = QuickPasteTriggerShortcutMode;
    QuickPasteTriggerResolution r;
    r.bundleID = resolutionBundleID(effective);
    r.mode = effectiveQuickPasteTriggerShortcutMode(own, global);
    r.usesGlobalShortcut = !own.isGlobalScope() && r.mode == M::inheritGlobal;
    if (r.mode == M::inheritGlobal)
        r.storedShortcut = global;
    else if (r.mode == M::custom)
        r.storedShortcut = own.behavior.quickPasteTriggerShortcut;
    switch (effectiveQuickPasteTriggerShortcutMode(effective, global)) {
    case M::inheritGlobal: r.effectiveShortcut = global; break;
    case M::custom: r.effectiveShortcut = effective.behavior.quickPasteTriggerShortcut; break;
    case M::none: break;
    }
    const AppBehaviorConfig& b = effective.behavior;
    r.actionKind = isTrue(b.isQuickPasteTriggerDisabled)
                       ? QuickPasteTriggerActionKind::none
                       : b.quickPasteTriggerActionKind.value_or(QuickPasteTriggerActionKind::quickPasteActions);
    r.applicationBundleID = b.quickPasteTriggerApplicationBundleID;
    r.customShortcut = ShortcutRecord::normalized(b.quickPasteTriggerCustomShortcut, 0x1F0000, false);
    return r;
}

TriggerBypassShortcutResolution makeTriggerBypassShortcutResolution(const AppConfig& own, const AppConfig& effective,
                                                                    const std::optional<ShortcutRecord>& global)
{
    using M = TriggerBypassShortcutMode;
    TriggerBypassShortcutResolution r;
    r.bundleID = resolutionBundleID(effective);
    r.mode = effectiveTriggerBypassShortcutMode(own, global);
    r.usesGlobalShortcut = !own.isGlobalScope() && r.mode == M::inheritGlobal;
    if (r.mode == M::custom) r.storedShortcut = own.behavior.triggerBypassHoldShortcut;
    switch (effectiveTriggerBypassShortcutMode(effective, global)) {
    case M::inheritGlobal: r.effectiveShortcut = global; break;
    case M::custom: r.effectiveShortcut = effective.behavior.triggerBypassHoldShortcut; break;
    case M::none: break;
    }
    return r;
}

BasicPanelTriggerShortcutResolution makeBasicPanelTriggerResolution(const AppConfig& own, const AppConfig& effective,
                                                                    bool isEnhancedModeAvailable,
                                                                    const std::optional<ShortcutRecord>& global)
{
    using M = BasicPanelTriggerShortcutMode;
    BasicPanelTriggerShortcutResolution r;
    r.bundleID = resolutionBundleID(effective);
    r.effectiveShortcut = plainCommandCShortcut();
    if (!isEnhancedModeAvailable) return r;  // basic mode: plain Command-C, whatever is configured
    r.isEnhancedModeAvailable = true;
    r.mode = effectiveBasicPanelTriggerShortcutMode(own, global);
    r.usesGlobalShortcut = !own.isGlobalScope() && r.mode == M::inheritGlobal;
    if (r.mode == M::inheritGlobal)
        r.storedShortcut = global;
    else if (r.mode == M::custom)
        r.storedShortcut = own.isGlobalScope() ? global : own.behavior.basicPanelTriggerShortcut;
    r.effectiveShortcut = effectiveBasicPanelTriggerShortcut(effective, global);
    return r;
}

BasicPanelTriggerShortcutResolution makeBasicPanelTriggerResolution(const AppConfig& own, const AppConfig& effective,
                                                                    bool isEnhancedModeAvailable)
{
    return makeBasicPanelTriggerResolution(own, effective, isEnhancedModeAvailable,
                                           PreferencesManager::shared().basicPanelTriggerShortcut());
}

// MARK: Enhanced gestures

std::optional<ShortcutRecord> shortcutFromTriggerKey(const std::optional<ToolbarTriggerKey>& key)
{
    const ToolbarTriggerKey k = key.value_or(ToolbarTriggerKey::none);
    const auto components = ToolbarTriggerKeys::components(k);
    const auto flags = ToolbarTriggerKeys::modifierFlags(k);
    if (components.isEmpty() || !flags || *flags == 0) return std::nullopt;
    ShortcutRecord s;
    s.keyCode = components.last().keyCode;
    s.modifierFlags = *flags;
    return s;
}

std::optional<ShortcutRecord> enhancedTriggerShortcut(EnhancedTriggerKind kind, const AppConfig& config)
{
    const AppBehaviorConfig& b = config.behavior;
    auto swipe = [&](const std::optional<ShortcutRecord>& own,
                     const std::optional<ToolbarTriggerKey>& key) -> std::optional<ShortcutRecord> {
        if (own) return own;
        if (b.slideSelectionTriggerShortcut) return b.slideSelectionTriggerShortcut;
        return shortcutFromTriggerKey(key ? key : b.slideSelectionTriggerKey);
    };
    switch (kind) {
    case EnhancedTriggerKind::doubleClick:
        return b.doubleClickTriggerShortcut ? b.doubleClickTriggerShortcut
                                            : shortcutFromTriggerKey(b.doubleClickTriggerKey);
    case EnhancedTriggerKind::slide:
        return b.slideSelectionTriggerShortcut ? b.slideSelectionTriggerShortcut
                                               : shortcutFromTriggerKey(b.slideSelectionTriggerKey);
    case EnhancedTriggerKind::swipeLeft: return swipe(b.swipeLeftTriggerShortcut, b.swipeLeftTriggerKey);
    case EnhancedTriggerKind::swipeRight: return swipe(b.swipeRightTriggerShortcut, b.swipeRightTriggerKey);
    }
    return std::nullopt;
}

// MARK: Diagnostic texts

QString ClipboardTriggerResolution::diagnosticDescription() const
{
    const std::optional<ShortcutRecord> runtime = isEnabled ? effectiveShortcut : std::nullopt;
    return QStringList{
        QStringLiteral("bundle=") + bundleID.value_or(QStringLiteral("nil")),
        QStringLiteral("enabled=") + diagnosticText(isEnabled),
        QStringLiteral("mode=") + ::toString(mode),
        QStringLiteral("usesGlobalShortcut=") + diagnosticText(usesGlobalShortcut),
        QStringLiteral("storedShortcut=") + shortcutText(storedShortcut),
        QStringLiteral("effectiveShortcut=") + shortcutText(effectiveShortcut),
        QStringLiteral("runtimeRequiredShortcut=") + shortcutText(runtime),
        QStringLiteral("triggersImmediately=") + diagnosticText(isEnabled && !effectiveShortcut),
    }
        .join(QLatin1Char(' '));
}

QString BasicPanelTriggerShortcutResolution::diagnosticDescription() const
{
    return QStringList{
        QStringLiteral("bundle=") + bundleID.value_or(QStringLiteral("global")),
        QStringLiteral("mode=") + ::toString(mode),
        QStringLiteral("stored=") + shortcutText(storedShortcut),
        QStringLiteral("effective=") + shortcutText(effectiveShortcut),
        QStringLiteral("usesGlobal=") + diagnosticText(usesGlobalShortcut),
        QStringLiteral("customArm=") +
            diagnosticText(isEnhancedModeAvailable && !isSingleTapCommandC(effectiveShortcut)),
    }
        .join(QLatin1Char(' '));
}

QString TriggerBypassShortcutResolution::diagnosticDescription() const
{
    return QStringList{
        QStringLiteral("bundle=") + bundleID.value_or(QStringLiteral("nil")),
        QStringLiteral("mode=") + ::toString(mode),
        QStringLiteral("usesGlobalShortcut=") + diagnosticText(usesGlobalShortcut),
        QStringLiteral("stored=") + shortcutText(storedShortcut),
        QStringLiteral("effective=") + shortcutText(effectiveShortcut),
    }
        .join(QLatin1Char(' '));
}

bool QuickPasteTriggerResolution::hasConfiguredAction() const
{
    switch (actionKind) {
    case QuickPasteTriggerActionKind::none: return false;
    case QuickPasteTriggerActionKind::launchApplication:
        return applicationBundleID && !applicationBundleID->trimmed().isEmpty();
    case QuickPasteTriggerActionKind::sendShortcut: return customShortcut.has_value();
    case QuickPasteTriggerActionKind::quickPasteActions:
    case QuickPasteTriggerActionKind::openQuivyxClipboard: return true;
    }
    return false;
}
