#pragma once

#include <QString>

#include <optional>

namespace QuivyxCore {

// The few events the core module reports to the host's diagnostic log, by their short code.
enum class CoreDiagnosticCode {
    platformBridgeRegistered,  // "C01"
    pluginCategoryReadFailed,  // "C02"
};

QString toString(CoreDiagnosticCode code);
// Exact match of "C01" or "C02".
std::optional<CoreDiagnosticCode> coreDiagnosticCodeFromString(const QString& text);

}  // namespace QuivyxCore
