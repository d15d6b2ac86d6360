#pragma once

#include "core/ActionValueUnion.h"

namespace QuivyxCore {

// What an action produced; the same five cases as ActionInput. Default: the empty text.
class ActionOutput : public ActionValueUnion<ActionOutput> {
public:
    ActionOutput() = default;

private:
    friend class ActionValueUnion<ActionOutput>;
    explicit ActionOutput(Payload payload) : ActionValueUnion(std::move(payload)) {}
};

}  // namespace QuivyxCore
