#pragma once

#include <QString>

// What a poster shows; built from the bubble when it is shared or previewed.
struct AIResponseBubblePosterContent {
    QString title;
    QString systemPrompt;
    QString userPrompt;
    QString responseText;
    QString timestamp;
    double baseWidth = 380;
    bool operator==(const AIResponseBubblePosterContent&) const = default;
};
