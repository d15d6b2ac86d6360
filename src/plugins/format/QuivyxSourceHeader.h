#pragma once

#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class QuivyxSourceArtifactType { plugin };
enum class QuivyxSourceProfile { full, snippet };
enum class QuivyxSourceDocumentState { draft, sealed };
enum class QuivyxSourceEntryEncoding { utf8, base64 };

QString toString(QuivyxSourceArtifactType);
QString toString(QuivyxSourceProfile);
QString toString(QuivyxSourceDocumentState);
QString toString(QuivyxSourceEntryEncoding);
// The stored raw strings; anything else is nothing.
std::optional<QuivyxSourceArtifactType> quivyxSourceArtifactTypeFromString(const QString&);
std::optional<QuivyxSourceProfile> quivyxSourceProfileFromString(const QString&);
std::optional<QuivyxSourceDocumentState> quivyxSourceDocumentStateFromString(const QString&);
std::optional<QuivyxSourceEntryEncoding> quivyxSourceEntryEncodingFromString(const QString&);

struct QuivyxSourceManifestDescriptor {
    QString path;
    qint64 schemaVersion = 0;
    bool operator==(const QuivyxSourceManifestDescriptor&) const = default;
};

// How the body of a document is written; version 1 accepts only the default values.
struct QuivyxSourceSerializationDescriptor {
    QString pathSeparator = QStringLiteral("/");
    QString pathNormalization = QStringLiteral("NFC");
    QString textLineEndings = QStringLiteral("LF");
    QString binaryEncoding = QStringLiteral("base64");
    bool operator==(const QuivyxSourceSerializationDescriptor&) const = default;
};

struct QuivyxSourceEntryDescriptor {
    QString path;
    QString role;
    QString mediaType;
    QuivyxSourceEntryEncoding encoding = QuivyxSourceEntryEncoding::utf8;
    std::optional<qint64> decodedSize;
    std::optional<QString> sha256;
    bool operator==(const QuivyxSourceEntryDescriptor&) const = default;
};

struct QuivyxSourceIntegrity {
    QString algorithm;
    QString bundleDigest;
    bool operator==(const QuivyxSourceIntegrity&) const = default;
};

// The JSON header of a plug-in source document.
struct QuivyxSourceHeader {
    qint64 formatVersion = 1;
    QuivyxSourceArtifactType artifactType = QuivyxSourceArtifactType::plugin;
    QuivyxSourceProfile profile = QuivyxSourceProfile::full;
    QuivyxSourceDocumentState documentState = QuivyxSourceDocumentState::draft;
    QuivyxSourceManifestDescriptor manifest;
    QStringList requiredFeatures;
    QStringList optionalFeatures;
    QuivyxSourceSerializationDescriptor serialization;
    qint64 entryCount = 0;
    std::optional<qint64> totalDecodedBytes;
    QList<QuivyxSourceEntryDescriptor> entries;
    std::optional<QuivyxSourceIntegrity> integrity;

    bool operator==(const QuivyxSourceHeader&) const = default;

    // Absent optional members are left out. Object keys come out sorted (std::map).
    Json toJson() const;
    // Strict: a required member missing or null, a wrong JSON type or an unknown enumeration string
    // throws DecodingError naming the member. Unknown members are ignored here (the codec refuses
    // unknown top-level members before it decodes).
    static QuivyxSourceHeader fromJson(const Json& json);
};
