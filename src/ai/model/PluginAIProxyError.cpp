#include "ai/model/PluginAIProxyError.h"

#include "ai/model/PluginAIProviderHTTPErrorPayload.h"

#include <QStringDecoder>

PluginAIProxyError::PluginAIProxyError(QString message, std::optional<QString> code, PluginAIErrorKind kind,
                                       std::optional<QString> providerIdentifier,
                                       std::optional<QString> providerDisplayName, bool requiresSignIn,
                                       std::optional<int> httpStatusCode)
    : QuivyxError(QStringLiteral("PluginAIProxyError"), int(kind), message),
      message(std::move(message)),
      code(std::move(code)),
      kind(kind),
      providerIdentifier(std::move(providerIdentifier)),
      providerDisplayName(std::move(providerDisplayName)),
      requiresSignIn(requiresSignIn),
      httpStatusCode(httpStatusCode)
{}

PluginAIProxyError PluginAIProxyError::fromHTTPFailure(const QString& message, int statusCode, const QByteArray& body,
                                                       std::optional<QString> providerIdentifier,
                                                       std::optional<QString> providerDisplayName, bool requiresSignIn)
{
    std::optional<PluginAIProviderHTTPErrorPayload> payload;
    if (auto json = JsonCoding::parse(body); json && json->is_object())
        payload = PluginAIProviderHTTPErrorPayload::parse(*json, statusCode);
    std::optional<QString> bodyText;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(body);
    if (!decoder.hasError()) bodyText = decoded;
    const PluginAIErrorKind kind = PluginAIErrorKinds::classifyHTTPFailure(statusCode, payload, bodyText);
    std::optional<QString> code = PluginAIErrorKinds::defaultErrorCode(kind);
    if (payload && payload->code && !payload->code->isEmpty()) code = payload->code;
    return PluginAIProxyError(message, code, kind, std::move(providerIdentifier), std::move(providerDisplayName),
                              requiresSignIn, statusCode);
}

QVariantMap PluginAIProxyError::scriptDictionary() const
{
    QVariantMap dictionary;
    const QString kindText = PluginAIErrorKinds::toString(kind);
    dictionary.insert(QStringLiteral("error"), message);
    dictionary.insert(QStringLiteral("message"), message);
    dictionary.insert(QStringLiteral("kind"), kindText);
    dictionary.insert(QStringLiteral("errorKind"), kindText);
    dictionary.insert(QStringLiteral("recoverability"), PluginAIErrorKinds::recoveryAction(kind));
    dictionary.insert(QStringLiteral("retriable"), PluginAIErrorKinds::isRetriable(kind));
    if (code && !code->isEmpty())
        dictionary.insert(QStringLiteral("code"), *code);
    else if (auto fallback = PluginAIErrorKinds::defaultErrorCode(kind))
        dictionary.insert(QStringLiteral("code"), *fallback);
    if (providerIdentifier && !providerIdentifier->isEmpty()) {
        dictionary.insert(QStringLiteral("provider"), *providerIdentifier);
        dictionary.insert(QStringLiteral("providerIdentifier"), *providerIdentifier);
    }
    if (providerDisplayName && !providerDisplayName->isEmpty())
        dictionary.insert(QStringLiteral("providerDisplayName"), *providerDisplayName);
    if (httpStatusCode) {
        dictionary.insert(QStringLiteral("status"), *httpStatusCode);
        dictionary.insert(QStringLiteral("httpStatus"), *httpStatusCode);
    }
    if (requiresSignIn) {
        dictionary.insert(QStringLiteral("requiresSignIn"), true);
        dictionary.insert(QStringLiteral("recoverability"), QStringLiteral("sign_in_again"));
        dictionary.insert(QStringLiteral("action"), QStringLiteral("sign_in_again"));
    }
    return dictionary;
}

QVariantMap pluginAIErrorScriptValue(const std::exception& error)
{
    if (const auto* proxyError = dynamic_cast<const PluginAIProxyError*>(&error)) return proxyError->scriptDictionary();
    QString description;
    if (const auto* quivyxError = dynamic_cast<const QuivyxError*>(&error))
        description = quivyxError->description;
    else
        description = QString::fromUtf8(error.what());
    const PluginAIErrorKind kind = PluginAIErrorKinds::classifyTransportError(error);
    if (kind == PluginAIErrorKind::unknown)
        return {{QStringLiteral("error"), description}, {QStringLiteral("message"), description}};
    return PluginAIProxyError(description, PluginAIErrorKinds::defaultErrorCode(kind), kind).scriptDictionary();
}
