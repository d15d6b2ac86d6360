#pragma once

#include <QString>
#include <QUrl>

#include <optional>

#include "plugins/model/PluginIconTypes.h"

// An icon change chosen in an icon editor, applied to a plug-in's package.
struct PluginIconUpdate {
    enum class Kind { symbol, text, iconify, data, imageFile, lottieFile, lottieStillFrame, keep };
    Kind kind = Kind::keep;
    QString specification;  // symbol, text, iconify, data
    QUrl file;              // imageFile, lottieFile
    std::optional<PluginLottieStillFrame> stillFrame;

    static PluginIconUpdate keep() { return {}; }
    static PluginIconUpdate symbol(const QString& name) { return {Kind::symbol, name, {}, {}}; }
    static PluginIconUpdate text(const QString& text) { return {Kind::text, text, {}, {}}; }
    static PluginIconUpdate iconify(const QString& name) { return {Kind::iconify, name, {}, {}}; }
    static PluginIconUpdate data(const QString& specification) { return {Kind::data, specification, {}, {}}; }
    static PluginIconUpdate imageFile(const QUrl& file) { return {Kind::imageFile, {}, file, {}}; }
    static PluginIconUpdate lottieFile(const QUrl& file, std::optional<PluginLottieStillFrame> frame)
    {
        return {Kind::lottieFile, {}, file, frame};
    }
    static PluginIconUpdate lottieStillFrame(std::optional<PluginLottieStillFrame> frame)
    {
        return {Kind::lottieStillFrame, {}, {}, frame};
    }
};

// What an edit does to the icon scale.
struct PluginIconScaleRequest {
    enum class Kind { unchanged, remove, set };
    Kind kind = Kind::unchanged;
    double value = 1.0;
};
