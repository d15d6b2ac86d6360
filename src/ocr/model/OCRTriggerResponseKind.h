#pragma once

#include <QString>

#include <optional>

// What a text-recognition selection is to produce.
enum class OCRTriggerResponseKind { recognizedText, capturedImageFile };

QString toString(OCRTriggerResponseKind kind);
std::optional<OCRTriggerResponseKind> ocrTriggerResponseKindFromString(const QString& text);

size_t qHash(OCRTriggerResponseKind kind, size_t seed = 0) noexcept;
