#include "app/model/ToolbarPresenting.h"

namespace {
ToolbarPresenting* registeredToolbarPresenter = nullptr;
}

ToolbarPresenting* ToolbarPresenting::registered()
{
    return registeredToolbarPresenter;
}

void ToolbarPresenting::registerPresenter(ToolbarPresenting* presenter)
{
    registeredToolbarPresenter = presenter;
}
