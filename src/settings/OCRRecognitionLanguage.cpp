#include "settings/OCRRecognitionLanguage.h"

#include "foundation/Localization.h"

namespace OCRRecognitionLanguages {

QString displayName(OCRRecognitionLanguage language)
{
    using L = OCRRecognitionLanguage;
    switch (language) {
    case L::simplifiedChinese: return localized("Simplified Chinese");
    case L::traditionalChinese: return localized("Traditional Chinese");
    case L::english: return localized("English");
    case L::french: return localized("French");
    case L::italian: return localized("Italian");
    case L::german: return localized("German");
    case L::spanish: return localized("Spanish");
    case L::portuguese: return localized("Portuguese");
    }
    return {};
}

QList<OCRRecognitionLanguage> normalizePriority(const QList<OCRRecognitionLanguage>& languages)
{
    QList<OCRRecognitionLanguage> result;
    for (OCRRecognitionLanguage language : languages)
        if (!result.contains(language)) result.append(language);
    for (OCRRecognitionLanguage language : allCases<OCRRecognitionLanguage>())
        if (!result.contains(language)) result.append(language);
    return result;
}

}  // namespace OCRRecognitionLanguages
