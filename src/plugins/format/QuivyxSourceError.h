#pragma once

#include "foundation/QuivyxError.h"

#include <QString>

// The one error of the plug-in source format: every failure of the codec, the package builder,
// the archive converter, the path checks and the ZIP writer. Its description is the text shown to
// users unchanged.
class QuivyxSourceError : public QuivyxError {
public:
    enum class Case {
        sourceTooLarge,
        unsupportedFormatVersion,
        invalidHeader,
        unsupportedRequiredFeature,
        tooManyEntries,
        invalidPath,
        duplicatePath,
        caseCollidingPath,
        missingFileBlock,
        unexpectedFileBlock,
        malformedFileBlock,
        malformedEscape,
        invalidBase64,
        entryTooLarge,
        totalDecodedBytesExceeded,
        sizeMismatch,
        checksumMismatch,
        missingManifest,
        invalidManifest,
        missingReferencedFile,
        secretDefaultValue,
        invalidArchive,
        invalidUTF8,
        invalidLineEndings,
        invalidMagic,
        headerTooLarge,
        invalidSerialization,
        missingIntegrity,
        integrityMismatch,
        zip32LimitExceeded,
    };

    static QuivyxSourceError sourceTooLarge(qint64 size, qint64 maximum)
    {
        return {Case::sourceTooLarge, {}, size, maximum};
    }
    static QuivyxSourceError unsupportedFormatVersion(qint64 version)
    {
        return {Case::unsupportedFormatVersion, {}, version};
    }
    static QuivyxSourceError invalidHeader(const QString& detail) { return {Case::invalidHeader, detail}; }
    static QuivyxSourceError unsupportedRequiredFeature(const QString& name)
    {
        return {Case::unsupportedRequiredFeature, name};
    }
    static QuivyxSourceError tooManyEntries(qint64 count, qint64 maximum)
    {
        return {Case::tooManyEntries, {}, count, maximum};
    }
    static QuivyxSourceError invalidPath(const QString& path) { return {Case::invalidPath, path}; }
    static QuivyxSourceError duplicatePath(const QString& path) { return {Case::duplicatePath, path}; }
    static QuivyxSourceError caseCollidingPath(const QString& path) { return {Case::caseCollidingPath, path}; }
    static QuivyxSourceError missingFileBlock(const QString& path) { return {Case::missingFileBlock, path}; }
    static QuivyxSourceError unexpectedFileBlock(const QString& path) { return {Case::unexpectedFileBlock, path}; }
    static QuivyxSourceError malformedFileBlock(const QString& detail) { return {Case::malformedFileBlock, detail}; }
    static QuivyxSourceError malformedEscape(const QString& path) { return {Case::malformedEscape, path}; }
    static QuivyxSourceError invalidBase64(const QString& path) { return {Case::invalidBase64, path}; }
    static QuivyxSourceError entryTooLarge(const QString& path, qint64 size, qint64 maximum)
    {
        return {Case::entryTooLarge, path, size, maximum};
    }
    static QuivyxSourceError totalDecodedBytesExceeded(qint64 total, qint64 maximum)
    {
        return {Case::totalDecodedBytesExceeded, {}, total, maximum};
    }
    static QuivyxSourceError sizeMismatch(const QString& path) { return {Case::sizeMismatch, path}; }
    static QuivyxSourceError checksumMismatch(const QString& path) { return {Case::checksumMismatch, path}; }
    static QuivyxSourceError missingManifest(const QString& path) { return {Case::missingManifest, path}; }
    static QuivyxSourceError invalidManifest(const QString& detail) { return {Case::invalidManifest, detail}; }
    static QuivyxSourceError missingReferencedFile(const QString& path) { return {Case::missingReferencedFile, path}; }
    static QuivyxSourceError secretDefaultValue(const QString& item) { return {Case::secretDefaultValue, item}; }
    static QuivyxSourceError invalidArchive(const QString& detail) { return {Case::invalidArchive, detail}; }
    static QuivyxSourceError invalidUTF8() { return {Case::invalidUTF8}; }
    static QuivyxSourceError invalidLineEndings() { return {Case::invalidLineEndings}; }
    static QuivyxSourceError invalidMagic() { return {Case::invalidMagic}; }
    static QuivyxSourceError headerTooLarge() { return {Case::headerTooLarge}; }
    static QuivyxSourceError invalidSerialization() { return {Case::invalidSerialization}; }
    static QuivyxSourceError missingIntegrity() { return {Case::missingIntegrity}; }
    static QuivyxSourceError integrityMismatch() { return {Case::integrityMismatch}; }
    static QuivyxSourceError zip32LimitExceeded() { return {Case::zip32LimitExceeded}; }

    Case errorCase() const { return m_case; }
    // Payload: a path, name or detail text, and up to two integers (size or count, maximum).
    const QString& text() const { return m_text; }
    qint64 first() const { return m_first; }
    qint64 second() const { return m_second; }

    static QString caseName(Case errorCase);

    bool operator==(const QuivyxSourceError& other) const
    {
        return m_case == other.m_case && m_text == other.m_text && m_first == other.m_first &&
               m_second == other.m_second;
    }

private:
    QuivyxSourceError(Case errorCase, QString text = {}, qint64 first = 0, qint64 second = 0);
    static QString message(Case errorCase, const QString& text, qint64 first, qint64 second);

    Case m_case;
    QString m_text;
    qint64 m_first = 0;
    qint64 m_second = 0;
};
