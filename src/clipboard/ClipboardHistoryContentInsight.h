#pragma once

#include "clipboard/model/ClipboardHistoryItem.h"

#include <QColor>
#include <QUrl>

#include <optional>

// A colour code as written ("#1E90FF") and its colour.
struct ClipboardHistoryHexColor {
    QString rawValue;
    QColor color;
    bool operator==(const ClipboardHistoryHexColor&) const = default;
    // "#rgb", "#rrggbb" or "#rrggbbaa" (alpha last); none otherwise.
    static std::optional<QColor> parseHexColor(const QString& text);
};

// A web link, a colour code or a Unix timestamp found in an item's text.
struct ClipboardHistoryContentInsight {
    std::optional<QUrl> webURL;
    std::optional<ClipboardHistoryHexColor> hexColor;
    std::optional<double> timestampDate;  // seconds since 1970

    static ClipboardHistoryContentInsight fromItem(const ClipboardHistoryItem& item);
    static std::optional<QUrl> detectWebURL(const QString& text);
    // Ten digits (optionally up to six decimals) of seconds or thirteen of milliseconds, 2000..2100.
    static std::optional<double> parseTimestampDate(const QString& text);
};

// "Text", "Link", ... localized.
QString clipboardHistoryKindDisplayName(ClipboardHistoryKind kind);
