#include "ocr/model/OCRTriggerResponseKind.h"

#include <QHash>

QString toString(OCRTriggerResponseKind kind)
{
    switch (kind) {
    case OCRTriggerResponseKind::recognizedText: return QStringLiteral("recognizedText");
    case OCRTriggerResponseKind::capturedImageFile: return QStringLiteral("capturedImageFile");
    }
    return QString();
}

std::optional<OCRTriggerResponseKind> ocrTriggerResponseKindFromString(const QString& text)
{
    if (text == QLatin1String("recognizedText")) return OCRTriggerResponseKind::recognizedText;
    if (text == QLatin1String("capturedImageFile")) return OCRTriggerResponseKind::capturedImageFile;
    return std::nullopt;
}

size_t qHash(OCRTriggerResponseKind kind, size_t seed) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}
