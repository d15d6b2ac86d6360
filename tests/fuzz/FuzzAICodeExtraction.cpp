// Code extraction from a pasted callback: a code comes back only with the expected state.
#include "ai/model/PluginAIOAuthSignIn.h"
#include "ai/model/PluginAIProxyError.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QString code = PluginAIOAuthSignIn::extractAuthorizationCode(input, QStringLiteral("expected-state"),
                                                                           QStringLiteral("Codex"));
        if (code.isEmpty() || code != code.trimmed()) __builtin_trap();
    } catch (const PluginAIProxyError& error) {
        if (error.message.isEmpty()) __builtin_trap();
    }
    PluginAIOAuthSignIn::queryItemsFromFragment(input);
    return 0;
}
