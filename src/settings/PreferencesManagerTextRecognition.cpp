// Text recognition: its shortcut, recognition languages, translation languages, responses and
// toolbar actions.
#include "settings/PreferencesManager.h"

#include "foundation/UserDefaults.h"
#include "settings/PreferencesManagerPrivate.h"
#include "settings/SettingsNormalizers.h"

namespace K = PreferencesKey;
namespace N = SettingsNotification;

ShortcutRecord PreferencesManager::ocrTriggerShortcut() const
{
    return record(RecordSettings::ocrTriggerShortcut);
}

void PreferencesManager::setOCRTriggerShortcut(const ShortcutRecord& shortcut)
{
    setRecord(RecordSettings::ocrTriggerShortcut, shortcut);
}

QList<OCRRecognitionLanguage> PreferencesManager::ocrRecognitionLanguagePriority() const
{
    return record(RecordSettings::ocrRecognitionLanguagePriority);
}

void PreferencesManager::setOCRRecognitionLanguagePriority(const QList<OCRRecognitionLanguage>& languages)
{
    setRecord(RecordSettings::ocrRecognitionLanguagePriority, languages);
}

TranslationLanguage PreferencesManager::ocrTranslateSourceLanguage() const
{
    return record(RecordSettings::ocrTranslateSourceLanguage);
}

void PreferencesManager::setOCRTranslateSourceLanguage(const TranslationLanguage& language)
{
    setRecord(RecordSettings::ocrTranslateSourceLanguage, language);
}

TranslationLanguage PreferencesManager::ocrTranslateTargetLanguage() const
{
    return record(RecordSettings::ocrTranslateTargetLanguage);
}

void PreferencesManager::setOCRTranslateTargetLanguage(const TranslationLanguage& language)
{
    setRecord(RecordSettings::ocrTranslateTargetLanguage, language);
}

QSet<OCRTriggerResponseKind> PreferencesManager::ocrTriggerResponseKinds() const
{
    QSet<OCRTriggerResponseKind> kinds;
    if (const auto bytes = data(K::ocrTriggerResponseKinds)) {
        const auto json = JsonCoding::parse(*bytes);
        if (json && JsonCoding::isKind<QStringList>(*json)) {
            for (const QString& raw : json->get<QStringList>()) {
                const auto kind = ocrTriggerResponseKindFromString(raw);
                if (!kind) {
                    kinds.clear();
                    break;
                }
                kinds.insert(*kind);
            }
        }
    }
    return kinds.isEmpty() ? defaultOCRTriggerResponseKinds() : kinds;
}

std::optional<QStringList> PreferencesManager::ocrToolbarActionIDs()
{
    const QVariant stored = userDefaults.object(K::ocrToolbarActionIDs);
    if (!stored.isValid()) return std::nullopt;
    if (stored.typeId() == QMetaType::QByteArray) {
        const auto json = JsonCoding::parse(stored.toByteArray());
        if (json && JsonCoding::isKind<QStringList>(*json))
            return SettingsNormalizers::cleanStringList(json->get<QStringList>());
    }
    userDefaults.remove(K::ocrToolbarActionIDs);
    return std::nullopt;
}

void PreferencesManager::setOCRToolbarActionIDs(const std::optional<QStringList>& ids)
{
    if (ids)
        writeJson(K::ocrToolbarActionIDs, SettingsNormalizers::cleanStringList(*ids));
    else
        userDefaults.remove(K::ocrToolbarActionIDs);
    postAll({N::triggerSettingsDidChange, N::actionPreferencesDidChange});
}
