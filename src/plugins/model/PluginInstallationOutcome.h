#pragma once

#include <QString>

#include <optional>

struct PluginInstallationSuccess {
    QString identifier;
    QString pluginDisplayName;
    bool operator==(const PluginInstallationSuccess&) const = default;
};

struct PluginInstallationFailure {
    QString title;
    QString message;
    bool operator==(const PluginInstallationFailure&) const = default;
};

// How an installation ended: installed, failed with a readable title and message, or cancelled.
struct PluginInstallationOutcome {
    enum class Kind { success, failure, cancelled };
    Kind kind = Kind::cancelled;
    std::optional<PluginInstallationSuccess> success;
    std::optional<PluginInstallationFailure> failure;
    bool operator==(const PluginInstallationOutcome&) const = default;

    static PluginInstallationOutcome succeeded(PluginInstallationSuccess value) { return {Kind::success, value, {}}; }
    static PluginInstallationOutcome failed(PluginInstallationFailure value) { return {Kind::failure, {}, value}; }
    static PluginInstallationOutcome cancelled() { return {}; }
};

// The installer's own failures.
enum class InstallationError { couldNotAccessPluginsDirectory, missingManifest, invalidManifest, sourceMustBeSealed };
QString localizedDescription(InstallationError error);
