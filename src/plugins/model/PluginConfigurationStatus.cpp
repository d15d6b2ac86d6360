#include "plugins/model/PluginConfigurationStatus.h"

#include "foundation/Localization.h"

UnavailabilityReason UnavailabilityReason::missingShortcut(const QString& name,
                                                           const std::optional<QString>& icloudLink,
                                                           const QString& descriptionText)
{
    UnavailabilityReason reason;
    reason.type = Type::missingShortcut;
    reason.name = name;
    reason.icloudLink = icloudLink;
    reason.descriptionText = descriptionText;
    reason.identifier = QStringLiteral("missingShortcut-") + name;
    reason.message = localizedFormat("Required Shortcut '%1' is not installed.", {name});
    reason.symbolName = QStringLiteral("square.and.arrow.down");
    reason.requirementLevel = RequirementLevel::optional;
    reason.setupAction = SetupAction::installShortcut;
    return reason;
}

UnavailabilityReason UnavailabilityReason::missingAppleScript(const QString& scriptName)
{
    UnavailabilityReason reason;
    reason.type = Type::missingAppleScript;
    reason.name = scriptName;
    reason.identifier = QStringLiteral("missingAppleScript-") + scriptName;
    reason.message = localizedFormat("Required AppleScript '%1' is not installed.", {scriptName});
    reason.symbolName = QStringLiteral("applescript");
    reason.requirementLevel = RequirementLevel::required;
    reason.setupAction = SetupAction::openScriptsFolder;
    reason.isBlocking = true;
    return reason;
}

UnavailabilityReason UnavailabilityReason::unsupportedInSandbox(const QString& pluginType)
{
    UnavailabilityReason reason;
    reason.type = Type::unsupportedInSandbox;
    reason.name = pluginType;
    reason.identifier = QStringLiteral("unsupportedInSandbox-") + pluginType;
    reason.message = localizedFormat(
        "%1 plugins are not supported in the App Store version due to sandboxing restrictions.", {pluginType});
    reason.symbolName = QStringLiteral("lock.shield");
    reason.requirementLevel = RequirementLevel::required;
    reason.isBlocking = true;
    return reason;
}

UnavailabilityReason UnavailabilityReason::configurationSchemaChanged(const QString& pluginName)
{
    UnavailabilityReason reason;
    reason.type = Type::configurationSchemaChanged;
    reason.name = pluginName;
    reason.identifier = QStringLiteral("configurationSchemaChanged-") + pluginName;
    reason.message = localizedFormat(
        "%1 changed its settings structure. The old settings were cleared; please configure it again.", {pluginName});
    reason.symbolName = QStringLiteral("arrow.triangle.2.circlepath");
    reason.requirementLevel = RequirementLevel::required;
    reason.setupAction = SetupAction::reconfigurePlugin;
    reason.isBlocking = true;
    return reason;
}
