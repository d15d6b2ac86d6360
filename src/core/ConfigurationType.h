#pragma once

#include "core/EnumText.h"

#include <array>
#include <utility>

namespace QuivyxCore {

// The kind of one plug-in setting.
enum class ConfigurationType { string, secure, boolean, option, directory, fileExtensionAppRules };

template <>
struct EnumTexts<ConfigurationType> {
    static constexpr std::array<std::pair<ConfigurationType, const char*>, 6> items{{
        {ConfigurationType::string, "string"},
        {ConfigurationType::secure, "secure"},
        {ConfigurationType::boolean, "boolean"},
        {ConfigurationType::option, "option"},
        {ConfigurationType::directory, "directory"},
        {ConfigurationType::fileExtensionAppRules, "fileExtensionAppRules"},
    }};
};

}  // namespace QuivyxCore
