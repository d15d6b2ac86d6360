#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/PluginManifest.h"
#include "plugins/model/PluginManifest.h"

// The kind of scripts a plug-in's actions use (stored names "js", "appleScriptShortcut" …).
using PluginType = QuivyxCore::PluginType;

// One runnable entry of a plug-in: a manifest action, or one made from a share target.
struct PluginActionDefinition {
    QString identifier;
    PluginAction actionInfo;
    std::optional<PluginShareTarget> shareTarget;
    bool operator==(const PluginActionDefinition&) const = default;
};

// One installed plug-in, shared by the plug-in manager, the action engine and the actions.
struct Plugin {
    // Availability tests the toolbar answers without starting a script.
    enum class NativeAvailabilityPattern {
        noIsAvailable,
        selectedTextNonEmpty,
        selectedTextTrimmedNonEmpty,
        directOpenWithSelectedTextContextMatch,
        unsupported,
    };
    struct Availability {
        bool isAvailable = false;
        bool isContextMatch = false;
        bool operator==(const Availability&) const = default;
    };

    PluginManifest manifest;
    QUrl packageURL;
    QUrl unpackedURL;
    // The manifest action that opens directly without a selection; the manager fills it once with
    // computeDirectOpenActionIdentifier() when it makes the plug-in.
    std::optional<QString> directOpenActionIdentifier;
    // Reads one entry of the package archive by its exact path; the plug-in manager sets it (the
    // archive reader lives above the model). None when the entry is missing or unreadable.
    std::function<std::optional<QByteArray>(const QString& entryPath)> readPackageEntry;
    // The package's SHA-256 (lower-case hex) as the manager loaded it. Network consent binds to
    // this value, not to the file as it is later: a package replaced in place keeps nothing.
    std::optional<QString> packageChecksum;

    const QString& id() const { return manifest.identifier; }

    // Host functions that open a window of their own.
    static const QStringList& directOpenAPINames();

    // Manifest actions (identifier + "." + English title), then share targets
    // (identifier + ".share." + target id). Computed on every call.
    QList<PluginActionDefinition> actionDefinitions() const;
    QStringList actionIdentifiers() const;
    // The first entry of the kind, else the first entry.
    std::optional<QString> primaryActionIdentifier(std::optional<PluginExtensionKind> kind = std::nullopt) const;
    std::optional<QString> computeDirectOpenActionIdentifier() const;
    PluginType pluginType() const;

    // The script's text, read from the package; none when missing or not UTF-8.
    std::optional<QString> readScript(const QString& path) const;
    // Plain substring search of the script, cached per script and names.
    bool scriptReferencesAnyAPI(const QString& scriptPath, const QStringList& names) const;
    NativeAvailabilityPattern nativeAvailabilityPattern(const PluginAction& action) const;
    // None leaves the answer to the script.
    std::optional<Availability> nativeAvailability(const PluginAction& action, const QString& selectedText) const;
    static NativeAvailabilityPattern classifyScript(const QString& text);

private:
    // Shared by copies; guarded by its lock, which is never held while a script is read.
    struct ScriptInspection {
        std::mutex lock;
        QHash<QString, bool> references;
        QHash<QString, NativeAvailabilityPattern> patterns;
    };
    std::shared_ptr<ScriptInspection> m_scriptInspection = std::make_shared<ScriptInspection>();
};
