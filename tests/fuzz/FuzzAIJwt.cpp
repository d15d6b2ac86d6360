// JWT claims read without verification: any token text decodes to an object or to nothing.
#include "ai/model/PluginAIOAuthCoding.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString token = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto payload = PluginAIOAuthCoding::decodeJWTPayload(token); payload && !payload->is_object())
        __builtin_trap();
    const auto claim = PluginAIOAuthCoding::jwtStringClaim(QStringLiteral("chatgpt_account_id"), token);
    if (claim && (claim->isEmpty() || *claim != claim->trimmed())) __builtin_trap();
    if (const auto expiry = PluginAIOAuthCoding::jwtExpirationDate(token); expiry && !expiry->isValid())
        __builtin_trap();
    return 0;
}
