// The loopback server's request-line reader, then the code extraction of whatever target it found.
#include "ai/model/PluginAIOAuthSignIn.h"
#include "ai/model/PluginAIProxyError.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> target = PluginAIOAuthSignIn::callbackRequestTarget(bytes);
    if (!target) return 0;
    if (target->isEmpty() || target->contains(QLatin1Char(' '))) __builtin_trap();
    try {
        PluginAIOAuthSignIn::extractAuthorizationCode(QStringLiteral("http://127.0.0.1:1455") + *target,
                                                      QStringLiteral("state"), QStringLiteral("Codex"));
    } catch (const PluginAIProxyError&) {}
    return 0;
}
