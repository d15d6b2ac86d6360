#include "plugins/model/PluginInstallationOutcome.h"

#include "foundation/Localization.h"

QString localizedDescription(InstallationError error)
{
    switch (error) {
    case InstallationError::couldNotAccessPluginsDirectory: return localized("Could not access plugins directory.");
    case InstallationError::missingManifest: return localized("Invalid plugin package. Missing manifest.json file.");
    case InstallationError::invalidManifest: return localized("manifest.json file is malformed or cannot be parsed.");
    case InstallationError::sourceMustBeSealed:
        return localized("Draft plugin sources cannot be installed. Seal the .quivyxxs document first so every file "
                         "can be verified.");
    }
    return {};
}
