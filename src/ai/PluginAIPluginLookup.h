#pragma once

#include "ai/model/PluginAIProviderVocabulary.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the AI side needs to know of an installed plug-in, answered by the plug-in manager once the
// application installs it; until then no plug-in is known.
class PluginAIPluginLookup {
public:
    struct ConfigurationItem {
        QString key;
        QString label;  // localized
        bool isSecure = false;
    };
    struct PluginInfo {
        QString identifier;
        QList<ConfigurationItem> configuration;  // manifest order
    };

    virtual ~PluginAIPluginLookup() = default;

    // The loaded plug-in whose identifier equals the text exactly.
    virtual std::optional<PluginInfo> plugin(const QString& identifier) const { return std::nullopt; }
    // The allowedProviders of the manifest's AI configuration for the use case (empty when the
    // configuration lists none); nothing when the manifest has no configuration for it.
    virtual std::optional<QStringList> allowedProviders(const QString& pluginIdentifier, PluginAIUseCase useCase) const
    {
        return std::nullopt;
    }

    static PluginAIPluginLookup& shared();
    // The application's lookup; the default one stays in place when never called.
    static void install(PluginAIPluginLookup* lookup);
};
