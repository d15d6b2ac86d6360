#pragma once

#include "core/ActionDescriptor.h"
#include "core/ActionInput.h"
#include "core/ActionProgressStream.h"
#include "core/ExecutionContext.h"

namespace QuivyxCore {

// Something that runs actions: one call returns the run's event stream at once.
class ActionRunning {
public:
    virtual ~ActionRunning() = default;
    virtual ActionProgressStream run(ActionDescriptor descriptor, ActionInput input, ExecutionContext context) = 0;
};

}  // namespace QuivyxCore
