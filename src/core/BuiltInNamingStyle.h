#pragma once

#include "core/EnumText.h"

#include <array>
#include <utility>

namespace QuivyxCore {

enum class BuiltInNamingStyle { camel, snake, kebab, title };

template <>
struct EnumTexts<BuiltInNamingStyle> {
    static constexpr std::array<std::pair<BuiltInNamingStyle, const char*>, 4> items{{
        {BuiltInNamingStyle::camel, "camel"},
        {BuiltInNamingStyle::snake, "snake"},
        {BuiltInNamingStyle::kebab, "kebab"},
        {BuiltInNamingStyle::title, "title"},
    }};
};

}  // namespace QuivyxCore
