#include "plugins/model/PluginIconTypes.h"

Json PluginLottieStillFrame::toJson() const
{
    switch (kind) {
    case Kind::first: return "first";
    case Kind::last: return "last";
    case Kind::frame: return frameNumber;
    }
    return nullptr;
}

PluginLottieStillFrame PluginLottieStillFrame::fromJsonOrThrow(const Json& json)
{
    if (json.is_string()) {
        const QString written = QString::fromStdString(json.get<std::string>());
        const QString trimmed = written.trimmed();
        const QString lower = trimmed.toLower();
        if (lower == QLatin1String("first") || lower == QLatin1String("start") || lower == QLatin1String("initial"))
            return first();
        if (lower == QLatin1String("last") || lower == QLatin1String("end") || lower == QLatin1String("final"))
            return last();
        bool ok = false;
        const double n = trimmed.toDouble(&ok);
        if (ok && !trimmed.isEmpty()) return frame(n);
        throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("Unsupported Lottie still frame: ") + written);
    }
    if (json.is_number()) return frame(json.get<double>());
    throw DecodingError(DecodingError::DataCorrupted,
                        QStringLiteral("Lottie still frame must be \"first\", \"last\", or a frame number."));
}

std::optional<PluginLottieStillFrame> PluginLottieStillFrame::fromJson(const Json& json)
{
    try {
        return fromJsonOrThrow(json);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}
