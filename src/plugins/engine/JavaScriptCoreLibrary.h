#pragma once

#include <QString>

// The plug-in script engine's library (JavaScriptCore, some 30 MB with 30,000 relocations) is not
// linked: the engine's C functions that our code calls are defined in JavaScriptCoreLibrary.cpp,
// each forwarding to the library's own, which is loaded on the first call. Without it, every
// call answers nothing (null, false, zero) and the reason is logged once.
namespace JavaScriptCoreLibrary {
// Loads the library on the first call (any thread); false when it cannot be loaded. Call it
// before looking the engine's unlisted functions up by name (dlsym(RTLD_DEFAULT, ...)).
bool load();
// Whether the library was loaded successfully.
bool isLoaded();
// The library's file name (its soname).
QString fileName();
}  // namespace JavaScriptCoreLibrary
