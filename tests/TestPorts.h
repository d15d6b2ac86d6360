#pragma once

#include <QtGlobal>

#include <array>

// The fixed loopback ports of the tests, in one table. Only what the product itself must bind at a
// fixed number (an OAuth redirect registered with a provider) takes one; a server of a test listens
// on port 0 and reports its port instead. Each use has its own entry, so test programs running side
// by side never meet on a port, and all lie below the kernel's ephemeral range (32768 and up), from
// which a listener on port 0 or an outgoing connection takes its port.
namespace TestPorts {
// ai_tests
inline constexpr quint16 loopbackCallbackServer = 21101;
inline constexpr quint16 signInCodexDefault = 21102;
inline constexpr quint16 signInCodexFallback = 21103;
inline constexpr quint16 signInXai = 21104;
// ai_browser_tests
inline constexpr quint16 browserCodexDefault = 21111;
inline constexpr quint16 browserCodexFallback = 21112;
inline constexpr quint16 browserXai = 21113;

inline constexpr std::array all{loopbackCallbackServer, signInCodexDefault,   signInCodexFallback, signInXai,
                                browserCodexDefault,    browserCodexFallback, browserXai};

constexpr bool distinctAndBelowTheEphemeralRange()
{
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] < 1024 || all[i] >= 32768) return false;
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if (all[i] == all[j]) return false;
    }
    return true;
}
static_assert(distinctAndBelowTheEphemeralRange(), "each test port once, outside the ephemeral range");
}  // namespace TestPorts
