#pragma once

#include "core/EnumText.h"

#include <array>
#include <utility>

namespace QuivyxCore {

enum class ResultDestination { insert, clipboard, share, save, relay };

template <>
struct EnumTexts<ResultDestination> {
    static constexpr std::array<std::pair<ResultDestination, const char*>, 5> items{{
        {ResultDestination::insert, "insert"},
        {ResultDestination::clipboard, "clipboard"},
        {ResultDestination::share, "share"},
        {ResultDestination::save, "save"},
        {ResultDestination::relay, "relay"},
    }};
};

}  // namespace QuivyxCore
