#include "actions/model/BuiltInActionCategory.h"

#include <QSet>

#include <mutex>

#include "actions/model/BuiltInActionCloneConfig.h"
#include "actions/model/KeyboardShortcutRelayActionConfig.h"
#include "foundation/Localization.h"
#include "settings/SettingsNormalizers.h"

namespace BuiltInActionCategories {

namespace {
void registerTexts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Localization::addEnglish({
            {"Action_Text_Summary", "Manage built-in text actions."},
            {"Action_File_Summary", "Manage built-in file actions."},
            {"Action_Shortcut_Summary", "Manage keyboard shortcut actions."},
            {"Action_Text_Desc", "Manage built-in text actions like Multi-Search, Translate, and Paste as Plain Text. "
                                 "Combine with custom triggers for maximum efficiency."},
            {"Action_File_Desc", "Professional file processing tools like Image & Video Compression. Seamlessly "
                                 "integrates with app-specific custom triggers."},
            {"Action_Shortcut_Desc", "Encapsulate complex keyboard shortcuts into standalone actions. Combine with "
                                     "gestures or custom triggers to effortlessly simulate tedious keystrokes."},
        });
    });
}
}  // namespace

BuiltInActionCategory forActionIdentifier(const QString& identifier)
{
    const QString resolved = CloneRegistry::resolve(identifier);
    if (resolved != identifier) return forActionIdentifier(resolved);
    static const QString pastePrefix = QStringLiteral("com.Quivyx.clipboardHistory.pasteAction.");
    if (identifier.startsWith(pastePrefix) &&
        !SettingsNormalizers::trimmed(identifier.mid(pastePrefix.size())).isEmpty())
        return BuiltInActionCategory::shortcut;
    static const QSet<QString> fileActions = {"com.Quivyx.actions.show_in_finder",
                                              "com.Quivyx.actions.copy_file_path",
                                              "com.Quivyx.actions.install_extension_from_file",
                                              "com.Quivyx.actions.system_share",
                                              "com.Quivyx.actions.airdrop",
                                              "com.Quivyx.actions.download_file",
                                              "com.Quivyx.actions.open_file_with_app",
                                              "com.Quivyx.actions.compress_image",
                                              "com.Quivyx.actions.convert_image_format",
                                              "com.Quivyx.actions.remove_image_background",
                                              "com.Quivyx.actions.compress_video"};
    if (fileActions.contains(identifier)) return BuiltInActionCategory::file;
    if (KeyboardShortcutRelayActionConfig::isRelayIdentifier(identifier)) return BuiltInActionCategory::shortcut;
    return BuiltInActionCategory::text;
}

QString localizedTitle(BuiltInActionCategory category)
{
    switch (category) {
    case BuiltInActionCategory::text: return localized("Text Actions");
    case BuiltInActionCategory::file: return localized("File Actions");
    case BuiltInActionCategory::shortcut: return localized("Shortcut Actions");
    }
    return {};
}

QString localizedSummary(BuiltInActionCategory category)
{
    registerTexts();
    switch (category) {
    case BuiltInActionCategory::text: return localized("Action_Text_Summary");
    case BuiltInActionCategory::file: return localized("Action_File_Summary");
    case BuiltInActionCategory::shortcut: return localized("Action_Shortcut_Summary");
    }
    return {};
}

QString localizedDescription(BuiltInActionCategory category)
{
    registerTexts();
    switch (category) {
    case BuiltInActionCategory::text: return localized("Action_Text_Desc");
    case BuiltInActionCategory::file: return localized("Action_File_Desc");
    case BuiltInActionCategory::shortcut: return localized("Action_Shortcut_Desc");
    }
    return {};
}

}  // namespace BuiltInActionCategories
