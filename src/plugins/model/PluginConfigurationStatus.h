#pragma once

#include <QList>
#include <QString>

#include <optional>

// Why a plug-in is not ready to run, with what the setup sheet shows and offers for it.
struct UnavailabilityReason {
    enum class Type { missingShortcut, missingAppleScript, unsupportedInSandbox, configurationSchemaChanged };
    enum class RequirementLevel { optional, required };
    enum class SetupAction { none, installShortcut, openScriptsFolder, reconfigurePlugin };

    Type type = Type::missingShortcut;
    QString message;
    QString identifier;
    RequirementLevel requirementLevel = RequirementLevel::optional;
    QString symbolName;
    SetupAction setupAction = SetupAction::none;
    bool isBlocking = false;
    // The fields of the reason's type: the Shortcut's name, link and description, the script
    // name, the plug-in type or the plug-in name.
    QString name;
    std::optional<QString> icloudLink;
    QString descriptionText;

    // Same type and identifier.
    bool operator==(const UnavailabilityReason& other) const
    {
        return type == other.type && identifier == other.identifier;
    }

    static UnavailabilityReason missingShortcut(const QString& name, const std::optional<QString>& icloudLink,
                                                const QString& descriptionText);
    static UnavailabilityReason missingAppleScript(const QString& scriptName);
    static UnavailabilityReason unsupportedInSandbox(const QString& pluginType);
    static UnavailabilityReason configurationSchemaChanged(const QString& pluginName);
};

// Whether a plug-in may run; not configured carries every reason found.
struct ConfigurationStatus {
    bool configured = false;
    QList<UnavailabilityReason> reasons;
    bool operator==(const ConfigurationStatus&) const = default;

    static ConfigurationStatus isConfigured() { return {true, {}}; }
    static ConfigurationStatus notConfigured(QList<UnavailabilityReason> reasons)
    {
        return {false, std::move(reasons)};
    }
};
