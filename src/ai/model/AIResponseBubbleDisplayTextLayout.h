#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <memory>

// How the read-only answer is drawn. Equal styles give equal signatures, so a layout built for
// one style is recognised when the style comes back.
struct AIResponseBubbleDisplayTextStyle {
    struct Insets {
        double top = 0;
        double left = 0;
        double bottom = 0;
        double right = 0;
        bool operator==(const Insets&) const = default;
    };
    QString fontName;
    double fontSize = 13;
    QColor textColor;
    double lineSpacing = 0;
    Insets contentInsets;

    // Hash of the font name, the size, line spacing and insets (each rounded to tenths) and the colour.
    quint64 signature() const;
    bool operator==(const AIResponseBubbleDisplayTextStyle&) const = default;
};

// The laid-out lines of a display text; built and read by the bubble's text layout code.
struct AIResponseBubbleTextFrame;

// A display text laid out for one width and style, built off the main thread.
struct AIResponseBubbleDisplayTextLayout {
    QString text;
    std::shared_ptr<const AIResponseBubbleTextFrame> frame;
    double viewWidth = 0;
    QPointF textFrameOrigin;
    double contentWidth = 0;
    double textWidth = 0;
    double textHeight = 0;
    double contentHeight = 0;
    quint64 styleSignature = 0;
    quint64 entityHash = 0;
    qsizetype utf16Count = 0;
};
