#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

class UserDefaults;

// Copies what earlier versions kept elsewhere into the shared folder and suite, once per bundle
// identifier: plug-in packages, per-application configurations, the plug-in order and settings.
// It only adds what is missing, never overwrites, and leaves clipboard history alone. A failed
// run writes no marker and is retried from the start at the next launch; it reports nothing.
namespace LegacySharedDataMigrator {

struct Source {
    QString identifier;
    QString applicationSupportDirectory;
    QVariantMap preferences;
};

// A file operation that failed; ends the run.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr int migrationVersion = 2;
QString markerKey(const QString& bundleIdentifier);
const QStringList& defaultPinnedPreferenceMenuItems();
bool isExcludedPreferenceKey(const QString& key);

// The launch step: the running application's sources into the shared folder and suite.
void migrateIfNeeded();

// The running application's own legacy folder and standard defaults, then the sandboxed
// edition's folder and property list below home.
QList<Source> legacySources(const QString& bundleIdentifier, const QString& home);

// Throws Failure when a file operation fails (the marker is then not written).
void migrate(const QList<Source>& sources, const QString& destinationDirectory, UserDefaults& defaults,
             const QString& markerKey);

std::optional<QStringList> legacyPinnedListCandidate(const QList<Source>& sources);
QStringList sanitizedPinnedList(const QStringList& list);
bool repairDefaultPinnedList(const QStringList& candidate, UserDefaults& defaults);
int copyPluginPackages(const QString& sourceDirectory, const QString& destinationDirectory);
bool mergeJSONObjectFile(const QString& sourceFile, const QString& destinationFile);
bool mergeStringArrayFile(const QString& sourceFile, const QString& destinationFile);

}  // namespace LegacySharedDataMigrator
