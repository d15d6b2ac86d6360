#pragma once

#include "diagnostics/LogManager.h"

#include <utility>

// The route and trigger diagnostics share these two log categories.
namespace RouteLogging {
template <typename F>
void logRoute(F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), "StandardToolbarRoute", std::nullopt, false);
}
template <typename F>
void logSelection(F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), "SelectionDiagnostic", std::nullopt, false);
}
}  // namespace RouteLogging
