#pragma once

#include "ai/model/PluginAIErrorKind.h"
#include "foundation/QuivyxError.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The one error value of the AI side; its message is also its description.
class PluginAIProxyError : public QuivyxError {
public:
    PluginAIProxyError(QString message, std::optional<QString> code = std::nullopt,
                       PluginAIErrorKind kind = PluginAIErrorKind::unknown,
                       std::optional<QString> providerIdentifier = std::nullopt,
                       std::optional<QString> providerDisplayName = std::nullopt, bool requiresSignIn = false,
                       std::optional<int> httpStatusCode = std::nullopt);

    // A failed HTTP answer: the body is parsed when it is a JSON object, classified with its text,
    // and the code is the provider's own when non-empty, else the kind's default.
    static PluginAIProxyError fromHTTPFailure(const QString& message, int statusCode, const QByteArray& body,
                                              std::optional<QString> providerIdentifier = std::nullopt,
                                              std::optional<QString> providerDisplayName = std::nullopt,
                                              bool requiresSignIn = false);

    QString errorDescription() const { return message; }
    // The dictionary scripts receive.
    QVariantMap scriptDictionary() const;

    QString message;
    std::optional<QString> code;
    PluginAIErrorKind kind;
    std::optional<QString> providerIdentifier;
    std::optional<QString> providerDisplayName;
    bool requiresSignIn;
    std::optional<int> httpStatusCode;
};

// The script value of any failure of an AI call: a PluginAIProxyError as its dictionary; another
// error classified, with only "error" and "message" when it stays unknown.
QVariantMap pluginAIErrorScriptValue(const std::exception& error);
