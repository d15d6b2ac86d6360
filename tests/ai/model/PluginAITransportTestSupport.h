#pragma once

#include "ai/model/PluginAIProviderProfile.h"
#include "ai/model/PluginAIProxyError.h"
#include "foundation/Json.h"

#include <QString>

#include <functional>
#include <ostream>
#include <string>

inline Json transportJson(const char* text)
{
    return Json::parse(std::string(text));
}

// The message of the PluginAIProxyError the call throws (kind unknown, no code, no status), or
// "<no error>".
inline QString transportRefusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const PluginAIProxyError& error) {
        if (error.kind != PluginAIErrorKind::unknown || error.code || error.httpStatusCode)
            return QStringLiteral("<classified error> ") + error.message;
        return error.message;
    }
    return QStringLiteral("<no error>");
}

inline PluginAIProviderProfile transportProfile(PluginAIProviderAPIMode mode, const QString& account)
{
    PluginAIProviderProfile profile;
    profile.identifier = account;
    profile.displayName = account;
    profile.apiMode = mode;
    profile.credentialProviderIdentifier = account;
    return profile;
}

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
