#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

// One run of styled text.
struct AttributedRun {
    QString text;
    QColor color;
    QFont font;
    bool operator==(const AttributedRun&) const = default;
};
using AttributedText = QList<AttributedRun>;

// The text with the gesture words ("Left Swipe", "Right Swipe", "Double-tap") replaced by short
// symbols in the symbol font and plain colour; "(Hold)", " / " and " + " in the accent colour and
// font; everything else plain. Never fails.
AttributedText makeGestureHighlightedDescription(const QString& text, const QColor& plainColor,
                                                 const QColor& accentColor, const QFont& plainFont,
                                                 const QFont& accentFont, const QFont& symbolFont);

// The short symbol a gesture word is shown as.
QString gestureSymbol(const QString& localizedGestureWord);
