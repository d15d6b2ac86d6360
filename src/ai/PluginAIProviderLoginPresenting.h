#pragma once

#include "ai/model/PluginAIProviderProfile.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The progress sheet of a browser sign-in (the AI provider preferences provide it).
class PluginAIProviderOAuthLoginProgressControlling {
public:
    virtual ~PluginAIProviderOAuthLoginProgressControlling() = default;
    virtual void updateAuthorizationURL(const QUrl& url) = 0;
    virtual void showReadyForBrowserLogin() = 0;
    virtual void showAuthorizationReceived() = 0;
    virtual void showConnected() = 0;
    virtual void applyProgressState(const QString& title, const QString& detail, const std::optional<QString>& symbol,
                                    bool finished) = 0;
};

// What sign-in asks of the preferences window: sheets open with open(), never a nested exec().
class PluginAIProviderLoginPromptPresenting {
public:
    virtual ~PluginAIProviderLoginPromptPresenting() = default;
    // The pasted callback URL or code, or nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> presentManualOAuthCallback(const PluginAIProviderProfile& profile,
                                                                           const QUrl& authorizationURL) = 0;
    // A progress sheet for the provider, already presented.
    virtual std::shared_ptr<PluginAIProviderOAuthLoginProgressControlling> presentProgressSheet(
        const QString& displayName) = 0;
};
