// Settings of the built-in actions: search engines, translation languages, image and video
// compression, opening files with an application, file-extension toolbar actions, downloads and
// the edge launcher.
#include "settings/PreferencesManager.h"

#include <QDir>

#include "foundation/UserDefaults.h"
#include "foundation/Uuid.h"
#include "settings/PreferencesManagerPrivate.h"
#include "settings/SettingsNormalizers.h"

namespace K = PreferencesKey;
using SettingsNormalizers::trimmed;

// Built-in engines added since the list was stored are appended to it.
QList<SearchEngine> PreferencesManager::availableSearchEngines()
{
    const auto& setting = RecordSettings::availableSearchEngines;
    const auto stored = decoded<QList<SearchEngine>>(setting.key);
    if (!stored) return setting.fallback();
    QList<SearchEngine> merged = *stored;
    QSet<QString> ids;
    for (const auto& e : merged) ids.insert(e.id);
    bool appended = false;
    for (const auto& e : SearchEngine::builtInEngines())
        if (!ids.contains(e.id)) {
            merged.append(e);
            appended = true;
        }
    if (appended) setRecord(setting, merged);
    return merged;
}

void PreferencesManager::setAvailableSearchEngines(const QList<SearchEngine>& engines)
{
    setRecord(RecordSettings::availableSearchEngines, engines);
}

QSet<QString> PreferencesManager::selectedSearchEngineIDs()
{
    if (const auto bytes = data(K::selectedSearchEngineIDs)) {
        const auto json = JsonCoding::parse(*bytes);
        if (json && JsonCoding::isKind<QStringList>(*json)) {
            QSet<QString> ids;
            bool valid = true;
            for (const QString& id : json->get<QStringList>()) {
                valid = valid && Uuid::isValid(id);
                ids.insert(id.toUpper());
            }
            if (valid) return ids;
        }
    }
    if (const auto legacy = decoded<SearchEngine>(K::selectedSearchEngine)) {
        const QSet<QString> ids = {legacy->id};
        setSelectedSearchEngineIDs(ids);
        return ids;
    }
    return {SearchEngine::defaultEngine().id};
}

void PreferencesManager::setSelectedSearchEngineIDs(const QSet<QString>& ids)
{
    QStringList list(ids.cbegin(), ids.cend());
    list.sort();
    writeJson(K::selectedSearchEngineIDs, list);
}

TranslationLanguage PreferencesManager::translateSourceLanguage() const
{
    return record(RecordSettings::translateSourceLanguage);
}

void PreferencesManager::setTranslateSourceLanguage(const TranslationLanguage& language)
{
    setRecord(RecordSettings::translateSourceLanguage, language);
}

TranslationLanguage PreferencesManager::translateTargetLanguage() const
{
    return record(RecordSettings::translateTargetLanguage);
}

void PreferencesManager::setTranslateTargetLanguage(const TranslationLanguage& language)
{
    setRecord(RecordSettings::translateTargetLanguage, language);
}

ImageCompressionSettings PreferencesManager::imageCompressionSettings() const
{
    return record(RecordSettings::imageCompressionSettings);
}

void PreferencesManager::setImageCompressionSettings(const ImageCompressionSettings& settings)
{
    setRecord(RecordSettings::imageCompressionSettings, settings);
}

ImageFormatConversionSettings PreferencesManager::imageFormatConversionSettings() const
{
    return record(RecordSettings::imageFormatConversionSettings);
}

void PreferencesManager::setImageFormatConversionSettings(const ImageFormatConversionSettings& settings)
{
    setRecord(RecordSettings::imageFormatConversionSettings, settings);
}

VideoCompressionSettings PreferencesManager::videoCompressionSettings() const
{
    return record(RecordSettings::videoCompressionSettings);
}

void PreferencesManager::setVideoCompressionSettings(const VideoCompressionSettings& settings)
{
    setRecord(RecordSettings::videoCompressionSettings, settings);
}

OpenFileWithAppSettings PreferencesManager::openFileWithAppSettings() const
{
    return record(RecordSettings::openFileWithAppSettings);
}

void PreferencesManager::setOpenFileWithAppSettings(const OpenFileWithAppSettings& settings)
{
    setRecord(RecordSettings::openFileWithAppSettings, settings);
}

FileExtensionToolbarActionsSettings PreferencesManager::fileExtensionToolbarActionsSettings() const
{
    return record(RecordSettings::fileExtensionToolbarActionsSettings);
}

void PreferencesManager::setFileExtensionToolbarActionsSettings(const FileExtensionToolbarActionsSettings& settings)
{
    setRecord(RecordSettings::fileExtensionToolbarActionsSettings, settings);
}

std::optional<QString> PreferencesManager::downloadFileDestinationDirectoryPath() const
{
    const QVariant stored = userDefaults.object(K::downloadFileDestinationDirectoryPath);
    if (stored.typeId() != QMetaType::QString || trimmed(stored.toString()).isEmpty()) return std::nullopt;
    return QDir::cleanPath(stored.toString());
}

void PreferencesManager::setDownloadFileDestinationDirectoryPath(const std::optional<QString>& path)
{
    if (!path || trimmed(*path).isEmpty())
        userDefaults.remove(K::downloadFileDestinationDirectoryPath);
    else
        userDefaults.set(K::downloadFileDestinationDirectoryPath, QDir::cleanPath(*path));
}

EdgeLauncherConfiguration PreferencesManager::edgeLauncherConfiguration() const
{
    return record(RecordSettings::edgeLauncherConfiguration);
}

void PreferencesManager::setEdgeLauncherConfiguration(const EdgeLauncherConfiguration& configuration)
{
    setRecord(RecordSettings::edgeLauncherConfiguration, configuration);
}
