#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "foundation/Json.h"
#include "settings/StoredEnum.h"

// Settings of the built-in image compression action.
struct ImageCompressionSettings {
    enum class Preset { lossless, highQuality, balanced, smallFile, custom };
    enum class OutputFormat { jpeg, png, heif, webp };

    Preset preset = Preset::balanced;
    OutputFormat outputFormat = OutputFormat::jpeg;
    double quality = 0.72;
    qint64 maxLongEdge = 2560;
    qint64 targetSizeKB = 0;
    bool preserveMetadata = false;
    QString fileSuffix;
    bool overwriteOriginal = false;
    bool revealInFinderAfterSave = true;
    qint64 maxConcurrentTasks = 1;
    QStringList pasteReplaceWhitelistBundleIDs;

    bool operator==(const ImageCompressionSettings&) const = default;

    // Balanced values with the localized "_compressed" suffix; built once.
    static const ImageCompressionSettings& defaultSettings();
    // The fixed parameter set of a preset; custom gives the default record.
    static ImageCompressionSettings presetSettings(Preset preset);
    // Formats this machine can write (a 1×1 image is encoded in each), in case order; built once.
    static QList<OutputFormat> supportedFormats();
    static OutputFormat preferredDefault();
    // Pure form of the two above for a given set of writable formats.
    static QList<OutputFormat> supportedFormats(const QList<OutputFormat>& writable);
    static OutputFormat preferredDefault(const QList<OutputFormat>& supported);

    static QString displayName(Preset preset);
    static QString localizedDescription(Preset preset);
    static QString summary(Preset preset);
    static QString formatName(OutputFormat format);
    QString summaryText() const;

    Json toJson() const;
    static std::optional<ImageCompressionSettings> fromJson(const Json& json);
    static std::optional<ImageCompressionSettings> decode(const QByteArray& data);
};

// Settings of the image format conversion action.
struct ImageFormatConversionSettings {
    ImageCompressionSettings::OutputFormat outputFormat = ImageCompressionSettings::OutputFormat::png;
    bool preserveMetadata = false;
    QString fileSuffix = QStringLiteral("_converted");
    bool revealInFinderAfterSave = true;
    bool deleteOriginalAfterConversion = false;

    bool operator==(const ImageFormatConversionSettings&) const = default;

    Json toJson() const;
    static std::optional<ImageFormatConversionSettings> fromJson(const Json& json);
    static std::optional<ImageFormatConversionSettings> decode(const QByteArray& data);
};

// Settings of the built-in video compression action.
struct VideoCompressionSettings {
    enum class Preset { lossless, highQuality, balanced, smallFile, custom };
    enum class Codec { h264, hevc };
    enum class Container { mp4, mov };
    enum class CompressionMode { quality, bitrate };
    enum class ScalingMode { aspectFit, aspectFill, stretch };
    enum class H264Profile { automatic, baseline, main, high };
    enum class AudioCodec { aac, passthrough };

    Preset preset = Preset::balanced;
    Codec codec = Codec::h264;
    Container container = Container::mp4;
    CompressionMode compressionMode = CompressionMode::quality;
    qint64 videoBitrateKbps = 3000;
    double videoQuality = 0.65;
    qint64 maxLongEdge = 1920;
    qint64 frameRate = 30;
    qint64 keyframeIntervalSeconds = 10;
    ScalingMode scalingMode = ScalingMode::aspectFit;
    H264Profile h264Profile = H264Profile::automatic;
    qint64 audioBitrateKbps = 128;
    AudioCodec audioCodec = AudioCodec::aac;
    bool disableAudio = false;
    bool hardwareAcceleration = true;
    bool stripMetadata = true;
    QString fileSuffix;
    bool overwriteOriginal = false;
    bool revealInFinderAfterSave = true;
    qint64 maxConcurrentTasks = 1;

    bool operator==(const VideoCompressionSettings&) const = default;

    static const VideoCompressionSettings& defaultSettings();
    static VideoCompressionSettings presetSettings(Preset preset);
    static QString displayName(Preset preset);
    static QString localizedDescription(Preset preset);
    static QString summary(Preset preset);
    QString summaryText() const;

    Json toJson() const;
    static std::optional<VideoCompressionSettings> fromJson(const Json& json);
    static std::optional<VideoCompressionSettings> decode(const QByteArray& data);
};

QUIVYX_STORED_ENUM(ImageCompressionSettings::Preset, {ImageCompressionSettings::Preset::lossless, "lossless"},
                   {ImageCompressionSettings::Preset::highQuality, "highQuality"},
                   {ImageCompressionSettings::Preset::balanced, "balanced"},
                   {ImageCompressionSettings::Preset::smallFile, "smallFile"},
                   {ImageCompressionSettings::Preset::custom, "custom"});
QUIVYX_STORED_ENUM(ImageCompressionSettings::OutputFormat, {ImageCompressionSettings::OutputFormat::jpeg, "jpeg"},
                   {ImageCompressionSettings::OutputFormat::png, "png"},
                   {ImageCompressionSettings::OutputFormat::heif, "heif"},
                   {ImageCompressionSettings::OutputFormat::webp, "webp"});
QUIVYX_STORED_ENUM(VideoCompressionSettings::Preset, {VideoCompressionSettings::Preset::lossless, "lossless"},
                   {VideoCompressionSettings::Preset::highQuality, "highQuality"},
                   {VideoCompressionSettings::Preset::balanced, "balanced"},
                   {VideoCompressionSettings::Preset::smallFile, "smallFile"},
                   {VideoCompressionSettings::Preset::custom, "custom"});
QUIVYX_STORED_ENUM(VideoCompressionSettings::Codec, {VideoCompressionSettings::Codec::h264, "h264"},
                   {VideoCompressionSettings::Codec::hevc, "hevc"});
QUIVYX_STORED_ENUM(VideoCompressionSettings::Container, {VideoCompressionSettings::Container::mp4, "mp4"},
                   {VideoCompressionSettings::Container::mov, "mov"});
QUIVYX_STORED_ENUM(VideoCompressionSettings::CompressionMode,
                   {VideoCompressionSettings::CompressionMode::quality, "quality"},
                   {VideoCompressionSettings::CompressionMode::bitrate, "bitrate"});
QUIVYX_STORED_ENUM(VideoCompressionSettings::ScalingMode,
                   {VideoCompressionSettings::ScalingMode::aspectFit, "aspectFit"},
                   {VideoCompressionSettings::ScalingMode::aspectFill, "aspectFill"},
                   {VideoCompressionSettings::ScalingMode::stretch, "stretch"});
QUIVYX_STORED_ENUM(VideoCompressionSettings::H264Profile, {VideoCompressionSettings::H264Profile::automatic, "auto"},
                   {VideoCompressionSettings::H264Profile::baseline, "baseline"},
                   {VideoCompressionSettings::H264Profile::main, "main"},
                   {VideoCompressionSettings::H264Profile::high, "high"});
QUIVYX_STORED_ENUM(VideoCompressionSettings::AudioCodec, {VideoCompressionSettings::AudioCodec::aac, "aac"},
                   {VideoCompressionSettings::AudioCodec::passthrough, "passthrough"});
