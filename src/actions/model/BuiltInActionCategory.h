#pragma once

#include <QString>

#include "settings/StoredEnum.h"

// The built-in action pages: text, file and keyboard-shortcut actions.
enum class BuiltInActionCategory { text, file, shortcut };
QUIVYX_STORED_ENUM(BuiltInActionCategory, {BuiltInActionCategory::text, "text"}, {BuiltInActionCategory::file, "file"},
                   {BuiltInActionCategory::shortcut, "shortcut"});

namespace BuiltInActionCategories {
// The category of an action identifier; clone identifiers are resolved to their source through
// the installed clone lookup first.
BuiltInActionCategory forActionIdentifier(const QString& identifier);
QString localizedTitle(BuiltInActionCategory category);
QString localizedSummary(BuiltInActionCategory category);
QString localizedDescription(BuiltInActionCategory category);
}  // namespace BuiltInActionCategories
