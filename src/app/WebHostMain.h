#pragma once

// The web host mode of the executable, "quivyx --web-host SOCKET": started by the shell, it
// shows the shell's pages (PluginWebHostClient.h) and nothing else.
namespace WebHostMain {
// Whether the arguments ask for it.
bool requested(int argc, char** argv);
// Runs it; the process's exit status.
int run(int argc, char** argv);
}  // namespace WebHostMain
