#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

#include "foundation/Json.h"
#include "settings/CompressionSettings.h"
#include "settings/OpenFileWithAppSettings.h"
#include "settings/SearchEngine.h"
#include "translation/model/TranslationLanguage.h"

// The search engines of a multi-search clone.
struct MultiSearchActionConfiguration {
    QList<SearchEngine> availableEngines;
    QSet<QString> selectedEngineIDs;

    bool operator==(const MultiSearchActionConfiguration&) const = default;
    Json toJson() const;
    static std::optional<MultiSearchActionConfiguration> fromJson(const Json& json);
};

// The languages of a translate clone.
struct TranslationActionConfiguration {
    TranslationLanguage sourceLanguage;
    TranslationLanguage targetLanguage;
    bool globalShortcutUsesClipboard = false;

    bool operator==(const TranslationActionConfiguration&) const = default;
    Json toJson() const;
    static std::optional<TranslationActionConfiguration> fromJson(const Json& json);
};

// The destination of a download-file clone; absent means none of its own.
struct DownloadFileActionConfiguration {
    std::optional<QString> destinationDirectoryPath;

    bool operator==(const DownloadFileActionConfiguration&) const = default;
    Json toJson() const;
    static std::optional<DownloadFileActionConfiguration> fromJson(const Json& json);
};

// The settings of one configurable built-in action. Stored as {"<case>": {"_0": payload}}.
struct BuiltInActionConfiguration {
    enum class Kind {
        multiSearch,
        translation,
        imageCompression,
        imageFormatConversion,
        videoCompression,
        openFileWithApp,
        downloadFile
    };
    using Payload = std::variant<MultiSearchActionConfiguration, TranslationActionConfiguration,
                                 ImageCompressionSettings, ImageFormatConversionSettings, VideoCompressionSettings,
                                 OpenFileWithAppSettings, DownloadFileActionConfiguration>;

    Payload payload;

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    static QString storedKey(Kind kind);
    bool operator==(const BuiltInActionConfiguration&) const = default;

    Json toJson() const;
    // Exactly one known case key is required ("Invalid number of keys found, expected one.").
    static BuiltInActionConfiguration fromJsonOrThrow(const Json& json);
    static std::optional<BuiltInActionConfiguration> fromJson(const Json& json);
};
