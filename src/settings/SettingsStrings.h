#pragma once

// English texts of the structured localization keys the settings layer shows.
namespace SettingsStrings {
// Adds them to the localization table once per process.
void ensureRegistered();
}  // namespace SettingsStrings
