#pragma once

// What a plug-in's action works on: selected text or selected files.
enum class PluginExtensionKind { textAction, fileAction };
