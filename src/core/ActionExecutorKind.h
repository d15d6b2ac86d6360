#pragma once

#include "core/EnumText.h"

#include <array>
#include <utility>

namespace QuivyxCore {

enum class ActionExecutorKind { builtIn, plugin, foundationModel, remoteService };

template <>
struct EnumTexts<ActionExecutorKind> {
    static constexpr std::array<std::pair<ActionExecutorKind, const char*>, 4> items{{
        {ActionExecutorKind::builtIn, "builtIn"},
        {ActionExecutorKind::plugin, "plugin"},
        {ActionExecutorKind::foundationModel, "foundationModel"},
        {ActionExecutorKind::remoteService, "remoteService"},
    }};
};

}  // namespace QuivyxCore
