#pragma once

#include <QString>

// The web host process's side of its connection to the shell: plug-in windows the shell hands
// it, shown by a plug-in UI manager that has no plug-in manager and sends the pages' calls to
// the shell. Everything from the shell is checked too. Ends when the shell goes, on a message it
// cannot read, and a while after its last window closed.
namespace PluginWebHostClient {
// The name of the service in the web part's registry: a PluginWebHostClient::Service.
inline const QString serviceName = QStringLiteral("webHostClient");
struct Service {
    // Connects to the shell's socket and serves it; the process's exit status.
    int (*run)(const QString& socketPath);
};
int run(const QString& socketPath);
// How long the host stays without a window (QUIVYX_WEB_HOST_IDLE_MS overrides it for tests).
inline constexpr int idleLifetimeMs = 3 * 60 * 1000;
}  // namespace PluginWebHostClient
