#pragma once

#include "core/EnumText.h"

#include <array>
#include <utility>

namespace QuivyxCore {

enum class ActionEntryPoint { macApp, iOSApp, keyboard, actionExtension, appIntent, test };

template <>
struct EnumTexts<ActionEntryPoint> {
    static constexpr std::array<std::pair<ActionEntryPoint, const char*>, 6> items{{
        {ActionEntryPoint::macApp, "macApp"},
        {ActionEntryPoint::iOSApp, "iOSApp"},
        {ActionEntryPoint::keyboard, "keyboard"},
        {ActionEntryPoint::actionExtension, "actionExtension"},
        {ActionEntryPoint::appIntent, "appIntent"},
        {ActionEntryPoint::test, "test"},
    }};
};

}  // namespace QuivyxCore
