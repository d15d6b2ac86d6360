#include "settings/CompressionSettings.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cmath>
#include <limits>

#include "foundation/Localization.h"
#include "settings/RecordCoding.h"
#include "settings/SettingsNormalizers.h"
#include "settings/SettingsStrings.h"

using namespace JsonCoding;
using RecordCoding::enumIfPresent;
using RecordCoding::requireEnum;
using RecordCoding::text;

namespace {

const QString notesBundleID = QStringLiteral("com.apple.Notes");
const QString separator = QStringLiteral(" · ");

// The hundredfold of a quality as a whole percentage, rounded to nearest (0.29 is 28.999… in
// binary and must show 29). Non-finite or out-of-range values show as 0.
qint64 percent(double quality)
{
    const double value = quality * 100.0;
    if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18) return 0;
    return std::llround(value);
}

bool canWrite(const char* format)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(image) && buffer.size() > 0;
}

}  // namespace

// MARK: ImageCompressionSettings

const ImageCompressionSettings& ImageCompressionSettings::defaultSettings()
{
    static const ImageCompressionSettings settings = [] {
        SettingsStrings::ensureRegistered();
        ImageCompressionSettings s = presetSettings(Preset::balanced);
        s.fileSuffix = localized("_compressed");
        return s;
    }();
    return settings;
}

ImageCompressionSettings ImageCompressionSettings::presetSettings(Preset preset)
{
    if (preset == Preset::custom) return defaultSettings();
    ImageCompressionSettings s;
    s.preset = preset;
    s.fileSuffix = QStringLiteral("_compressed");
    s.overwriteOriginal = false;
    s.revealInFinderAfterSave = true;
    s.maxConcurrentTasks = 1;
    s.pasteReplaceWhitelistBundleIDs = SettingsNormalizers::cleanStringList({notesBundleID});
    switch (preset) {
    case Preset::lossless:
        s.outputFormat = OutputFormat::png;
        s.quality = 1.0;
        s.maxLongEdge = 0;
        s.targetSizeKB = 0;
        s.preserveMetadata = false;
        break;
    case Preset::highQuality:
        s.outputFormat = OutputFormat::heif;
        s.quality = 0.88;
        s.maxLongEdge = 0;
        s.targetSizeKB = 0;
        s.preserveMetadata = true;
        break;
    case Preset::balanced:
        s.outputFormat = OutputFormat::jpeg;
        s.quality = 0.72;
        s.maxLongEdge = 2560;
        s.targetSizeKB = 0;
        s.preserveMetadata = false;
        break;
    case Preset::smallFile:
        s.outputFormat = OutputFormat::jpeg;
        s.quality = 0.45;
        s.maxLongEdge = 1600;
        s.targetSizeKB = 300;
        s.preserveMetadata = false;
        break;
    case Preset::custom: break;
    }
    return s;
}

QList<ImageCompressionSettings::OutputFormat> ImageCompressionSettings::supportedFormats(
    const QList<OutputFormat>& writable)
{
    QList<OutputFormat> result;
    for (OutputFormat format : allCases<OutputFormat>())
        if (writable.contains(format)) result.append(format);
    return result;
}

ImageCompressionSettings::OutputFormat ImageCompressionSettings::preferredDefault(const QList<OutputFormat>& supported)
{
    if (supported.contains(OutputFormat::jpeg) || supported.isEmpty()) return OutputFormat::jpeg;
    return supported.first();
}

QList<ImageCompressionSettings::OutputFormat> ImageCompressionSettings::supportedFormats()
{
    static const QList<OutputFormat> formats = [] {
        QList<OutputFormat> writable;
        if (canWrite("jpeg")) writable.append(OutputFormat::jpeg);
        if (canWrite("png")) writable.append(OutputFormat::png);
        if (canWrite("heic") || canWrite("heif")) writable.append(OutputFormat::heif);
        if (canWrite("webp")) writable.append(OutputFormat::webp);
        return supportedFormats(writable);
    }();
    return formats;
}

ImageCompressionSettings::OutputFormat ImageCompressionSettings::preferredDefault()
{
    return preferredDefault(supportedFormats());
}

QString ImageCompressionSettings::displayName(Preset preset)
{
    switch (preset) {
    case Preset::lossless: return localized("Lossless");
    case Preset::highQuality: return localized("High Quality");
    case Preset::balanced: return localized("Balanced");
    case Preset::smallFile: return localized("Small File");
    case Preset::custom: return localized("Custom");
    }
    return {};
}

QString ImageCompressionSettings::localizedDescription(Preset preset)
{
    switch (preset) {
    case Preset::lossless: return localized("Lossless PNG output. Strips metadata only. Zero quality loss.");
    case Preset::highQuality:
        return localized("Near-lossless HEIF encoding. Excellent quality with significant size reduction.");
    case Preset::balanced: return localized("Good balance between quality and file size. Suitable for most uses.");
    case Preset::smallFile: return localized("Maximum compression. Noticeable quality loss for smallest file size.");
    case Preset::custom: return localized("Manually configure all compression parameters.");
    }
    return {};
}

QString ImageCompressionSettings::summary(Preset preset)
{
    switch (preset) {
    case Preset::lossless: return localized("PNG · Lossless · Original size · Metadata stripped");
    case Preset::highQuality: return localized("HEIF · Quality 88% · Original size · Metadata preserved");
    case Preset::balanced: return localized("JPEG · Quality 72% · 2560px · Target ≤ auto");
    case Preset::smallFile: return localized("JPEG · Quality 45% · 1600px · Target ≤ 300KB");
    case Preset::custom: return localized("User-defined parameters");
    }
    return {};
}

QString ImageCompressionSettings::formatName(OutputFormat format)
{
    switch (format) {
    case OutputFormat::jpeg: return QStringLiteral("JPEG");
    case OutputFormat::png: return QStringLiteral("PNG");
    case OutputFormat::heif: return QStringLiteral("HEIF");
    case OutputFormat::webp: return QStringLiteral("WebP");
    }
    return {};
}

QString ImageCompressionSettings::summaryText() const
{
    if (preset != Preset::custom) return summary(preset);
    SettingsStrings::ensureRegistered();
    QStringList parts;
    parts << formatName(outputFormat);
    parts << localized("Quality") + u' ' + QString::number(percent(quality)) + u'%';
    parts << (maxLongEdge < 1 ? localized("Original_Image") : QString::number(maxLongEdge) + localized("px"));
    parts << (targetSizeKB < 1 ? localized("auto")
                               : QStringLiteral("≤ ") + QString::number(targetSizeKB) + localized("KB"));
    return parts.join(separator);
}

Json ImageCompressionSettings::toJson() const
{
    Json json = Json::object();
    json["preset"] = text(preset);
    json["outputFormat"] = text(outputFormat);
    json["quality"] = quality;
    json["maxLongEdge"] = maxLongEdge;
    json["targetSizeKB"] = targetSizeKB;
    json["preserveMetadata"] = preserveMetadata;
    json["fileSuffix"] = fileSuffix;
    json["overwriteOriginal"] = overwriteOriginal;
    json["revealInFinderAfterSave"] = revealInFinderAfterSave;
    json["maxConcurrentTasks"] = maxConcurrentTasks;
    json["pasteReplaceWhitelistBundleIDs"] = pasteReplaceWhitelistBundleIDs;
    return json;
}

std::optional<ImageCompressionSettings> ImageCompressionSettings::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        ImageCompressionSettings s;
        s.preset = requireEnum<Preset>(json, "preset");
        s.outputFormat = requireEnum<OutputFormat>(json, "outputFormat");
        s.quality = require<double>(json, "quality");
        s.maxLongEdge = require<qint64>(json, "maxLongEdge");
        s.targetSizeKB = require<qint64>(json, "targetSizeKB");
        s.preserveMetadata = require<bool>(json, "preserveMetadata");
        s.fileSuffix = require<QString>(json, "fileSuffix");
        s.overwriteOriginal = require<bool>(json, "overwriteOriginal");
        s.revealInFinderAfterSave = require<bool>(json, "revealInFinderAfterSave");
        s.maxConcurrentTasks = requireIfPresent<qint64>(json, "maxConcurrentTasks").value_or(1);
        s.pasteReplaceWhitelistBundleIDs = SettingsNormalizers::cleanStringList(
            requireIfPresent<QStringList>(json, "pasteReplaceWhitelistBundleIDs").value_or(QStringList{notesBundleID}));
        return s;
    });
}

std::optional<ImageCompressionSettings> ImageCompressionSettings::decode(const QByteArray& data)
{
    return RecordCoding::decodeData<ImageCompressionSettings>(data);
}

// MARK: ImageFormatConversionSettings

Json ImageFormatConversionSettings::toJson() const
{
    Json json = Json::object();
    json["outputFormat"] = text(outputFormat);
    json["preserveMetadata"] = preserveMetadata;
    json["fileSuffix"] = fileSuffix;
    json["revealInFinderAfterSave"] = revealInFinderAfterSave;
    json["deleteOriginalAfterConversion"] = deleteOriginalAfterConversion;
    return json;
}

std::optional<ImageFormatConversionSettings> ImageFormatConversionSettings::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        ImageFormatConversionSettings s;
        s.outputFormat = requireEnum<ImageCompressionSettings::OutputFormat>(json, "outputFormat");
        s.preserveMetadata = require<bool>(json, "preserveMetadata");
        s.fileSuffix = require<QString>(json, "fileSuffix");
        s.revealInFinderAfterSave = require<bool>(json, "revealInFinderAfterSave");
        s.deleteOriginalAfterConversion = requireIfPresent<bool>(json, "deleteOriginalAfterConversion").value_or(false);
        return s;
    });
}

std::optional<ImageFormatConversionSettings> ImageFormatConversionSettings::decode(const QByteArray& data)
{
    return RecordCoding::decodeData<ImageFormatConversionSettings>(data);
}

// MARK: VideoCompressionSettings

const VideoCompressionSettings& VideoCompressionSettings::defaultSettings()
{
    static const VideoCompressionSettings settings = [] {
        SettingsStrings::ensureRegistered();
        VideoCompressionSettings s = presetSettings(Preset::balanced);
        s.fileSuffix = localized("_compressed");
        return s;
    }();
    return settings;
}

VideoCompressionSettings VideoCompressionSettings::presetSettings(Preset preset)
{
    if (preset == Preset::custom) return defaultSettings();
    VideoCompressionSettings s;
    s.preset = preset;
    s.compressionMode = CompressionMode::quality;
    s.scalingMode = ScalingMode::aspectFit;
    s.h264Profile = H264Profile::automatic;
    s.disableAudio = false;
    s.hardwareAcceleration = true;
    s.stripMetadata = true;
    s.fileSuffix = QStringLiteral("_compressed");
    s.overwriteOriginal = false;
    s.revealInFinderAfterSave = true;
    s.maxConcurrentTasks = 1;
    struct Row {
        Codec codec;
        Container container;
        double quality;
        qint64 bitrate, edge, fps, keyframe;
        AudioCodec audio;
        qint64 audioBitrate;
    };
    Row row{};
    switch (preset) {
    case Preset::lossless: row = {Codec::h264, Container::mp4, 1.0, 0, 0, 0, 0, AudioCodec::passthrough, 0}; break;
    case Preset::highQuality: row = {Codec::hevc, Container::mov, 0.82, 6000, 0, 0, 10, AudioCodec::aac, 192}; break;
    case Preset::balanced: row = {Codec::h264, Container::mp4, 0.65, 3000, 1920, 30, 10, AudioCodec::aac, 128}; break;
    case Preset::smallFile: row = {Codec::h264, Container::mp4, 0.40, 1200, 1280, 24, 12, AudioCodec::aac, 96}; break;
    case Preset::custom: break;
    }
    s.codec = row.codec;
    s.container = row.container;
    s.videoQuality = row.quality;
    s.videoBitrateKbps = row.bitrate;
    s.maxLongEdge = row.edge;
    s.frameRate = row.fps;
    s.keyframeIntervalSeconds = row.keyframe;
    s.audioCodec = row.audio;
    s.audioBitrateKbps = row.audioBitrate;
    return s;
}

QString VideoCompressionSettings::displayName(Preset preset)
{
    return ImageCompressionSettings::displayName(static_cast<ImageCompressionSettings::Preset>(preset));
}

QString VideoCompressionSettings::localizedDescription(Preset preset)
{
    switch (preset) {
    case Preset::lossless:
        return localized("No re-encoding. Strips metadata and optimizes container. Zero quality loss.");
    case Preset::highQuality: return localized("Near-lossless re-encoding with HEVC. Minimal visible quality loss.");
    default:
        return ImageCompressionSettings::localizedDescription(static_cast<ImageCompressionSettings::Preset>(preset));
    }
}

QString VideoCompressionSettings::summary(Preset preset)
{
    switch (preset) {
    case Preset::lossless: return localized("Passthrough · No resize · Metadata stripped");
    case Preset::highQuality: return localized("HEVC · Quality 82% · Original · AAC 192kbps");
    case Preset::balanced: return localized("H.264 · Quality 65% · 1920px · 30fps · AAC 128kbps");
    case Preset::smallFile: return localized("H.264 · Quality 40% · 1280px · 24fps · AAC 96kbps");
    case Preset::custom: return localized("User-defined parameters");
    }
    return {};
}

QString VideoCompressionSettings::summaryText() const
{
    if (preset != Preset::custom) return summary(preset);
    SettingsStrings::ensureRegistered();
    QStringList parts;
    parts << (codec == Codec::hevc ? QStringLiteral("HEVC") : QStringLiteral("H.264"));
    if (compressionMode == CompressionMode::bitrate)
        parts << QString::number(videoBitrateKbps) + u' ' + localized("kbps");
    else
        parts << localized("Quality") + u' ' + QString::number(percent(videoQuality)) + u'%';
    parts << (maxLongEdge < 1 ? localized("Original_Video") : QString::number(maxLongEdge) + localized("px"));
    parts << (frameRate < 1 ? localized("Original_Video") : QString::number(frameRate) + localized("fps"));
    if (disableAudio)
        parts << localized("No Audio");
    else if (audioCodec == AudioCodec::passthrough)
        parts << localized("Passthrough");
    else
        parts << QStringLiteral("AAC ") + QString::number(audioBitrateKbps) + localized("kbps");
    return parts.join(separator);
}

Json VideoCompressionSettings::toJson() const
{
    Json json = Json::object();
    json["preset"] = text(preset);
    json["codec"] = text(codec);
    json["container"] = text(container);
    json["compressionMode"] = text(compressionMode);
    json["videoBitrateKbps"] = videoBitrateKbps;
    json["videoQuality"] = videoQuality;
    json["maxLongEdge"] = maxLongEdge;
    json["frameRate"] = frameRate;
    json["keyframeIntervalSeconds"] = keyframeIntervalSeconds;
    json["scalingMode"] = text(scalingMode);
    json["h264Profile"] = text(h264Profile);
    json["audioBitrateKbps"] = audioBitrateKbps;
    json["audioCodec"] = text(audioCodec);
    json["disableAudio"] = disableAudio;
    json["hardwareAcceleration"] = hardwareAcceleration;
    json["stripMetadata"] = stripMetadata;
    json["fileSuffix"] = fileSuffix;
    json["overwriteOriginal"] = overwriteOriginal;
    json["revealInFinderAfterSave"] = revealInFinderAfterSave;
    json["maxConcurrentTasks"] = maxConcurrentTasks;
    return json;
}

std::optional<VideoCompressionSettings> VideoCompressionSettings::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        VideoCompressionSettings s;
        s.preset = requireEnum<Preset>(json, "preset");
        s.codec = requireEnum<Codec>(json, "codec");
        s.container = requireEnum<Container>(json, "container");
        s.compressionMode = requireEnum<CompressionMode>(json, "compressionMode");
        s.videoBitrateKbps = require<qint64>(json, "videoBitrateKbps");
        s.videoQuality = require<double>(json, "videoQuality");
        s.maxLongEdge = require<qint64>(json, "maxLongEdge");
        s.frameRate = require<qint64>(json, "frameRate");
        s.keyframeIntervalSeconds = require<qint64>(json, "keyframeIntervalSeconds");
        s.scalingMode = requireEnum<ScalingMode>(json, "scalingMode");
        s.h264Profile = requireEnum<H264Profile>(json, "h264Profile");
        s.audioBitrateKbps = require<qint64>(json, "audioBitrateKbps");
        s.audioCodec = requireEnum<AudioCodec>(json, "audioCodec");
        s.disableAudio = require<bool>(json, "disableAudio");
        s.hardwareAcceleration = require<bool>(json, "hardwareAcceleration");
        s.stripMetadata = require<bool>(json, "stripMetadata");
        s.fileSuffix = require<QString>(json, "fileSuffix");
        s.overwriteOriginal = require<bool>(json, "overwriteOriginal");
        s.revealInFinderAfterSave = require<bool>(json, "revealInFinderAfterSave");
        s.maxConcurrentTasks = requireIfPresent<qint64>(json, "maxConcurrentTasks").value_or(1);
        return s;
    });
}

std::optional<VideoCompressionSettings> VideoCompressionSettings::decode(const QByteArray& data)
{
    return RecordCoding::decodeData<VideoCompressionSettings>(data);
}
