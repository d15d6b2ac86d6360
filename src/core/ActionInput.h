#pragma once

#include "core/ActionValueUnion.h"

namespace QuivyxCore {

// What an action is given. A default-constructed input is the empty text.
class ActionInput : public ActionValueUnion<ActionInput> {
public:
    ActionInput() = default;

private:
    friend class ActionValueUnion<ActionInput>;
    explicit ActionInput(Payload payload) : ActionValueUnion(std::move(payload)) {}
};

}  // namespace QuivyxCore
