#pragma once

#include "ai/model/PluginAIProviderHTTPErrorPayload.h"
#include "core/EnumText.h"

#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <initializer_list>
#include <optional>
#include <utility>

// The class of an AI failure as scripts see it; the stored form is the case name.
enum class PluginAIErrorKind {
    authRequired,
    permission,
    quota,
    rateLimited,
    providerDown,
    badConfig,
    unsupportedModel,
    payloadTooLarge,
    safety,
    network,
    timeout,
    unknown,
};

template <>
struct QuivyxCore::EnumTexts<PluginAIErrorKind> {
    static constexpr std::array<std::pair<PluginAIErrorKind, const char*>, 12> items{{
        {PluginAIErrorKind::authRequired, "authRequired"},
        {PluginAIErrorKind::permission, "permission"},
        {PluginAIErrorKind::quota, "quota"},
        {PluginAIErrorKind::rateLimited, "rateLimited"},
        {PluginAIErrorKind::providerDown, "providerDown"},
        {PluginAIErrorKind::badConfig, "badConfig"},
        {PluginAIErrorKind::unsupportedModel, "unsupportedModel"},
        {PluginAIErrorKind::payloadTooLarge, "payloadTooLarge"},
        {PluginAIErrorKind::safety, "safety"},
        {PluginAIErrorKind::network, "network"},
        {PluginAIErrorKind::timeout, "timeout"},
        {PluginAIErrorKind::unknown, "unknown"},
    }};
};

namespace PluginAIErrorKinds {
QString toString(PluginAIErrorKind kind);
std::optional<PluginAIErrorKind> fromString(const QString& text);

std::optional<QString> defaultErrorCode(PluginAIErrorKind kind);
QString recoveryAction(PluginAIErrorKind kind);
bool isRetriable(PluginAIErrorKind kind);

// Words first, then statuses: a 403 that speaks of billing is a quota failure.
PluginAIErrorKind classifyHTTPFailure(int statusCode, const std::optional<PluginAIProviderHTTPErrorPayload>& payload,
                                      const std::optional<QString>& bodyText);
// A PluginAIProxyError keeps its kind; URL-loading failures map by their cause; anything else is unknown.
PluginAIErrorKind classifyTransportError(const std::exception& error);
}  // namespace PluginAIErrorKinds

// Plain, case-sensitive substring test; the first hit in list order ends the search.
bool stringContainsAny(const QString& text, const QStringList& needles);
// The same over literal words, without building a list for every call.
bool stringContainsAny(const QString& text, std::initializer_list<const char*> needles);
