#pragma once

#include <QString>

#include <optional>
#include <variant>

#include "foundation/Json.h"
#include "settings/StoredEnum.h"

// How an icon specification of a manifest, a relay action or an icon customization is read.
enum class PluginIconType { sfSymbol, file, text, iconify, data, lottie };
QUIVYX_STORED_ENUM(PluginIconType, {PluginIconType::sfSymbol, "sfSymbol"}, {PluginIconType::file, "file"},
                   {PluginIconType::text, "text"}, {PluginIconType::iconify, "iconify"}, {PluginIconType::data, "data"},
                   {PluginIconType::lottie, "lottie"});

// The frame an animated icon shows at rest: the first, the last or a frame number.
struct PluginLottieStillFrame {
    enum class Kind { first, last, frame };
    Kind kind = Kind::first;
    double frameNumber = 0;

    static PluginLottieStillFrame first() { return {Kind::first, 0}; }
    static PluginLottieStillFrame last() { return {Kind::last, 0}; }
    static PluginLottieStillFrame frame(double n) { return {Kind::frame, n}; }

    bool operator==(const PluginLottieStillFrame& o) const
    {
        return kind == o.kind && (kind != Kind::frame || frameNumber == o.frameNumber);
    }

    // "first" / "last" strings, or a JSON number.
    Json toJson() const;
    // Strings "first"/"start"/"initial", "last"/"end"/"final" (trimmed, any case) or a number
    // written as a string; a JSON number. Throws DecodingError otherwise.
    static PluginLottieStillFrame fromJsonOrThrow(const Json& json);
    static std::optional<PluginLottieStillFrame> fromJson(const Json& json);
};
