#pragma once

#include "settings/StoredEnum.h"

// Closed sets of the toolbar's look and of the installed plug-ins list, stored as case names.
enum class ToolbarPosition { aboveSelection, middleSelection, belowSelection };
enum class ToolbarOrientation { vertical, horizontal };
enum class ToolbarSizeMode { compact, standard, comfortable };
enum class ToolbarIconAnimationMode { hover, automatic };
enum class InstalledPluginSortMode { installDateDescending, nameAscending, custom };
enum class AppAppearanceMode { automatic, light, dark };

QUIVYX_STORED_ENUM(ToolbarPosition, {ToolbarPosition::aboveSelection, "aboveSelection"},
                   {ToolbarPosition::middleSelection, "middleSelection"},
                   {ToolbarPosition::belowSelection, "belowSelection"});
QUIVYX_STORED_ENUM(ToolbarOrientation, {ToolbarOrientation::vertical, "vertical"},
                   {ToolbarOrientation::horizontal, "horizontal"});
QUIVYX_STORED_ENUM(ToolbarSizeMode, {ToolbarSizeMode::compact, "compact"}, {ToolbarSizeMode::standard, "standard"},
                   {ToolbarSizeMode::comfortable, "comfortable"});
QUIVYX_STORED_ENUM(ToolbarIconAnimationMode, {ToolbarIconAnimationMode::hover, "hover"},
                   {ToolbarIconAnimationMode::automatic, "automatic"});
QUIVYX_STORED_ENUM(InstalledPluginSortMode, {InstalledPluginSortMode::installDateDescending, "installDateDescending"},
                   {InstalledPluginSortMode::nameAscending, "nameAscending"},
                   {InstalledPluginSortMode::custom, "custom"});
QUIVYX_STORED_ENUM(AppAppearanceMode, {AppAppearanceMode::automatic, "automatic"}, {AppAppearanceMode::light, "light"},
                   {AppAppearanceMode::dark, "dark"});
