#include "core/CoreDiagnosticCode.h"

namespace QuivyxCore {

QString toString(CoreDiagnosticCode code)
{
    switch (code) {
    case CoreDiagnosticCode::platformBridgeRegistered: return QStringLiteral("C01");
    case CoreDiagnosticCode::pluginCategoryReadFailed: return QStringLiteral("C02");
    }
    return QString();
}

std::optional<CoreDiagnosticCode> coreDiagnosticCodeFromString(const QString& text)
{
    if (text == QLatin1String("C01")) return CoreDiagnosticCode::platformBridgeRegistered;
    if (text == QLatin1String("C02")) return CoreDiagnosticCode::pluginCategoryReadFailed;
    return std::nullopt;
}

}  // namespace QuivyxCore
