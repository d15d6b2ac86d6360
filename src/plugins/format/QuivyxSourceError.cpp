#include "plugins/format/QuivyxSourceError.h"

QuivyxSourceError::QuivyxSourceError(Case errorCase, QString text, qint64 first, qint64 second)
    : QuivyxError(QStringLiteral("QuivyxSourceError"), int(errorCase), message(errorCase, text, first, second)),
      m_case(errorCase),
      m_text(std::move(text)),
      m_first(first),
      m_second(second)
{}

QString QuivyxSourceError::message(Case errorCase, const QString& text, qint64 first, qint64 second)
{
    const QString a = QString::number(first);
    const QString b = QString::number(second);
    switch (errorCase) {
    case Case::sourceTooLarge:
        return QStringLiteral("Source document is too large (") + a + QStringLiteral(" bytes; maximum ") + b +
               QStringLiteral(").");
    case Case::unsupportedFormatVersion:
        return QStringLiteral("Unsupported QuivyxX source format version ") + a + QStringLiteral(".");
    case Case::invalidHeader: return QStringLiteral("Invalid source header: ") + text;
    case Case::unsupportedRequiredFeature:
        return QStringLiteral("Required feature '") + text + QStringLiteral("' is not supported.");
    case Case::tooManyEntries:
        return QStringLiteral("Source contains too many files (") + a + QStringLiteral("; maximum ") + b +
               QStringLiteral(").");
    case Case::invalidPath: return QStringLiteral("Source contains an unsafe file path: ") + text;
    case Case::duplicatePath: return QStringLiteral("Source contains a duplicate file path: ") + text;
    case Case::caseCollidingPath: return QStringLiteral("Source contains file paths that differ only by case: ") + text;
    case Case::missingFileBlock:
        return QStringLiteral("Source is missing the file block for ") + text + QStringLiteral(".");
    case Case::unexpectedFileBlock:
        return QStringLiteral("Source contains an undeclared file block: ") + text + QStringLiteral(".");
    case Case::malformedFileBlock:
        return QStringLiteral("Source contains a malformed file block: ") + text + QStringLiteral(".");
    case Case::malformedEscape:
        return QStringLiteral("Source contains an invalid escape sequence in ") + text + QStringLiteral(".");
    case Case::invalidBase64:
        return QStringLiteral("Source contains invalid base64 data in ") + text + QStringLiteral(".");
    case Case::entryTooLarge:
        return QStringLiteral("File ") + text + QStringLiteral(" is too large (") + a +
               QStringLiteral(" bytes; maximum ") + b + QStringLiteral(").");
    case Case::totalDecodedBytesExceeded:
        return QStringLiteral("Decoded files are too large (") + a + QStringLiteral(" bytes; maximum ") + b +
               QStringLiteral(").");
    case Case::sizeMismatch: return QStringLiteral("Declared size does not match file ") + text + QStringLiteral(".");
    case Case::checksumMismatch:
        return QStringLiteral("Checksum verification failed for ") + text + QStringLiteral(".");
    case Case::missingManifest:
        return QStringLiteral("Source is missing its manifest at ") + text + QStringLiteral(".");
    case Case::invalidManifest: return QStringLiteral("Invalid plugin manifest: ") + text;
    case Case::missingReferencedFile: return QStringLiteral("Plugin manifest references a missing file: ") + text;
    case Case::secretDefaultValue:
        return QStringLiteral("Secure configuration '") + text + QStringLiteral("' must not contain a default value.");
    case Case::invalidArchive: return QStringLiteral("Invalid plugin archive: ") + text;
    case Case::invalidUTF8: return QStringLiteral("Source document must be valid UTF-8.");
    case Case::invalidLineEndings: return QStringLiteral("Source document must use LF line endings.");
    case Case::invalidMagic: return QStringLiteral("Source document has an invalid QuivyxX header.");
    case Case::headerTooLarge: return QStringLiteral("Source header exceeds the allowed size.");
    case Case::invalidSerialization: return QStringLiteral("Source serialization settings are not supported.");
    case Case::missingIntegrity:
        return QStringLiteral("A sealed source document must include complete integrity metadata.");
    case Case::integrityMismatch: return QStringLiteral("The source bundle digest is invalid.");
    case Case::zip32LimitExceeded: return QStringLiteral("Plugin exceeds the supported ZIP32 size limits.");
    }
    return {};
}

QString QuivyxSourceError::caseName(Case errorCase)
{
    static const char* const names[] = {
        "sourceTooLarge",
        "unsupportedFormatVersion",
        "invalidHeader",
        "unsupportedRequiredFeature",
        "tooManyEntries",
        "invalidPath",
        "duplicatePath",
        "caseCollidingPath",
        "missingFileBlock",
        "unexpectedFileBlock",
        "malformedFileBlock",
        "malformedEscape",
        "invalidBase64",
        "entryTooLarge",
        "totalDecodedBytesExceeded",
        "sizeMismatch",
        "checksumMismatch",
        "missingManifest",
        "invalidManifest",
        "missingReferencedFile",
        "secretDefaultValue",
        "invalidArchive",
        "invalidUTF8",
        "invalidLineEndings",
        "invalidMagic",
        "headerTooLarge",
        "invalidSerialization",
        "missingIntegrity",
        "integrityMismatch",
        "zip32LimitExceeded",
    };
    return QString::fromLatin1(names[int(errorCase)]);
}
