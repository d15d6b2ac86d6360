#pragma once

#include "core/EnumText.h"

#include <array>
#include <utility>

namespace QuivyxCore {

enum class ActionCapability { offline, network, clipboardRead, clipboardWrite, fileRead, fileWrite };

template <>
struct EnumTexts<ActionCapability> {
    static constexpr std::array<std::pair<ActionCapability, const char*>, 6> items{{
        {ActionCapability::offline, "offline"},
        {ActionCapability::network, "network"},
        {ActionCapability::clipboardRead, "clipboardRead"},
        {ActionCapability::clipboardWrite, "clipboardWrite"},
        {ActionCapability::fileRead, "fileRead"},
        {ActionCapability::fileWrite, "fileWrite"},
    }};
};

}  // namespace QuivyxCore
