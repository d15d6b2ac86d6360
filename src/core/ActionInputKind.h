#pragma once

#include "core/EnumText.h"

#include <array>
#include <utility>

namespace QuivyxCore {

enum class ActionInputKind { text, url, image, files, mixed };

template <>
struct EnumTexts<ActionInputKind> {
    static constexpr std::array<std::pair<ActionInputKind, const char*>, 5> items{{
        {ActionInputKind::text, "text"},
        {ActionInputKind::url, "url"},
        {ActionInputKind::image, "image"},
        {ActionInputKind::files, "files"},
        {ActionInputKind::mixed, "mixed"},
    }};
};

}  // namespace QuivyxCore
