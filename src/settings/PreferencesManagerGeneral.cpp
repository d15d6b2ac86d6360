// General settings (launch at login, cloud sync, appearance, interface language, gesture
// conflicts) and the toolbar's appearance.
#include "settings/PreferencesManager.h"

#include <QLocale>

#include <algorithm>

#include "foundation/Queues.h"
#include "foundation/SystemLog.h"
#include "foundation/UserDefaults.h"
#include "platform/LoginItem.h"
#include "platform/Platform.h"
#include "settings/DesktopColorScheme.h"
#include "settings/PreferencesManagerPrivate.h"
#include "settings/SettingsNormalizers.h"

namespace K = PreferencesKey;
namespace N = SettingsNotification;
using namespace PreferencesManagerPrivate;
using SettingsNormalizers::trimmed;

bool PreferencesManager::isLaunchAtLoginEnabled() const
{
    if (LoginItem* item = Platform::current().loginItem) return item->status() == LoginItemStatus::enabled;
    const QVariant v = userDefaults.object(K::isLaunchAtLoginEnabled);
    return v.typeId() == QMetaType::Bool && v.toBool();
}

void PreferencesManager::setLaunchAtLoginEnabled(bool enabled)
{
    userDefaults.set(K::isLaunchAtLoginEnabled, enabled);
    LoginItem* item = Platform::current().loginItem;
    if (!item) return;
    QString error;
    const bool ok = enabled ? item->registerItem(&error) : item->unregisterItem(&error);
    if (!ok)
        systemLog(QStringLiteral("Launch at login could not be %1: %2").arg(enabled ? "enabled" : "disabled", error));
}

void PreferencesManager::setCloudSyncEnabled(bool enabled)
{
    setValue(Settings::cloudSyncEnabled, enabled);
}

void PreferencesManager::setCloudSyncOption(bool newValue, const Setting<bool>& option, bool current)
{
    if (newValue == current) return;
    userDefaults.set(option.spec.key, newValue);
    post(N::cloudSyncPreferenceDidChange);
}

void PreferencesManager::setAppAppearanceMode(AppAppearanceMode mode)
{
    setValue(Settings::appAppearanceMode, mode);
}

void PreferencesManager::applyStoredAppearanceAfterWrite()
{
    const AppAppearanceMode mode = value(Settings::appAppearanceMode);
    if (MainQueue::isCurrent())
        applyAppAppearanceMode(mode);
    else
        MainQueue::async([this, mode] { applyAppAppearanceMode(mode); });
}

namespace {
// "Automatic" follows the desktop's colour-scheme preference when it states one, else the
// palette the desktop gives the application.
std::optional<AppAppearanceMode> resolvedAppearance(AppAppearanceMode mode)
{
    if (mode != AppAppearanceMode::automatic) return mode;
    if (const auto dark = DesktopColorScheme::prefersDark())
        return *dark ? AppAppearanceMode::dark : AppAppearanceMode::light;
    return std::nullopt;
}
}  // namespace

void PreferencesManagerPrivate::applyAppearance(AppAppearanceMode mode)
{
    PreferencesManager::AppearanceApplier applier;
    {
        std::lock_guard lock(registries().mutex);
        applier = registries().appearance;
    }
    if (applier) applier(resolvedAppearance(mode));
}

void PreferencesManager::applyAppAppearanceMode(AppAppearanceMode mode)
{
    applyAppearance(mode);
    post(N::appAppearanceModeDidChange);
}

void PreferencesManager::applyAppAppearance()
{
    applyAppearance(value(Settings::appAppearanceMode));
}

std::optional<QString> PreferencesManager::appLanguageIdentifier() const
{
    const QVariant v = userDefaults.object(K::appLanguageIdentifier);
    if (v.typeId() != QMetaType::QString || v.toString().isEmpty()) return std::nullopt;
    if (!supportedLanguageIdentifiers().contains(v.toString())) return std::nullopt;
    return v.toString();
}

void PreferencesManager::setAppLanguageIdentifier(const std::optional<QString>& identifier)
{
    const QString chosen = identifier ? trimmed(*identifier) : QString();
    if (!chosen.isEmpty() && supportedLanguageIdentifiers().contains(chosen))
        userDefaults.set(K::appLanguageIdentifier, chosen);
    else
        userDefaults.remove(K::appLanguageIdentifier);
    userDefaults.synchronize();
    applyAppLanguageOverride(userDefaults, applicationUserDefaults);
    post(N::appLanguageDidChange);
}

QString PreferencesManager::languageDisplayName(const QString& identifier)
{
    const QLocale own(identifier);
    if (own.language() != QLocale::C) {
        const QString name = own.nativeLanguageName();
        if (!name.isEmpty()) return name;
        const QString current = QLocale().languageToString(own.language());
        if (!current.isEmpty()) return current;
    }
    return identifier;
}

QStringList PreferencesManager::supportedLanguageIdentifiers()
{
    // English is the development language; the others are those a translation ships for.
    QStringList identifiers = {QStringLiteral("en")};
    {
        std::lock_guard lock(registries().mutex);
        for (const QString& id : registries().shippedTranslations)
            if (id != QStringLiteral("Base") && !identifiers.contains(id)) identifiers.append(id);
    }
    std::stable_sort(identifiers.begin(), identifiers.end(), [](const QString& a, const QString& b) {
        return SettingsNormalizers::localizedStandardCompare(languageDisplayName(a), languageDisplayName(b)) < 0;
    });
    return identifiers;
}

void PreferencesManager::applyAppLanguageOverride(UserDefaults& settingsSuite, UserDefaults& standardDefaults)
{
    const QVariant stored = settingsSuite.object(K::appLanguageIdentifier);
    const bool valid =
        stored.typeId() == QMetaType::QString && supportedLanguageIdentifiers().contains(stored.toString());
    settingsSuite.remove(K::AppleLanguages);
    settingsSuite.synchronize();
    if (valid)
        standardDefaults.set(K::AppleLanguages, QVariantList{stored.toString()});
    else
        standardDefaults.remove(K::AppleLanguages);
    standardDefaults.synchronize();
}

QList<GestureConflictAppRule> PreferencesManager::gestureConflictAppRules() const
{
    return record(RecordSettings::gestureConflictAppRules);
}

bool PreferencesManager::isGestureConflictRuleEnabled(const QString& bundleIdentifier) const
{
    for (const auto& rule : gestureConflictAppRules())
        if (rule.bundleID == bundleIdentifier) return rule.isEnabled;
    return false;
}

// MARK: - Toolbar appearance

ToolbarCornerStyle PreferencesManager::toolbarCornerStyle() const
{
    return record(RecordSettings::toolbarCornerStyle);
}

void PreferencesManager::setToolbarCornerStyle(const ToolbarCornerStyle& style)
{
    setRecord(RecordSettings::toolbarCornerStyle, style);
}
