#pragma once

#include <QList>

#include "settings/StoredEnum.h"

// Languages text recognition can be asked for; the case order is the default priority.
enum class OCRRecognitionLanguage {
    simplifiedChinese,
    traditionalChinese,
    english,
    french,
    italian,
    german,
    spanish,
    portuguese,
};

QUIVYX_STORED_ENUM(OCRRecognitionLanguage, {OCRRecognitionLanguage::simplifiedChinese, "zh-Hans"},
                   {OCRRecognitionLanguage::traditionalChinese, "zh-Hant"}, {OCRRecognitionLanguage::english, "en-US"},
                   {OCRRecognitionLanguage::french, "fr-FR"}, {OCRRecognitionLanguage::italian, "it-IT"},
                   {OCRRecognitionLanguage::german, "de-DE"}, {OCRRecognitionLanguage::spanish, "es-ES"},
                   {OCRRecognitionLanguage::portuguese, "pt-BR"});

namespace OCRRecognitionLanguages {
QString displayName(OCRRecognitionLanguage language);
// First occurrences in order, then every missing language in case order.
QList<OCRRecognitionLanguage> normalizePriority(const QList<OCRRecognitionLanguage>& languages);
}  // namespace OCRRecognitionLanguages
