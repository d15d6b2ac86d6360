#pragma once

#include "ai/model/AIResponseBubbleDisplayTextLayout.h"

#include <QList>
#include <QTextLayout>
#include <memory>
#include <vector>

// The answer's text with the looks of its rich-text entities: inline code, code blocks, links
// and quotes. Nothing else is styled.
struct AIResponseBubbleRichText {
    enum class EntityKind { inlineCode, codeBlock, link, quote };
    struct Entity {
        EntityKind kind;
        qsizetype start;
        qsizetype length;
        bool operator==(const Entity&) const = default;
    };
    QString text;
    std::vector<Entity> entities;
    quint64 entityHash = 0;
};
AIResponseBubbleRichText parseRichTextEntities(const QString& text);
// The character formats of the entities for a style (code in a fixed font on a tint, links
// underlined in the accent, quotes dimmed and italic).
QList<QTextLayout::FormatRange> richTextFormats(const AIResponseBubbleRichText& rich,
                                                const AIResponseBubbleDisplayTextStyle& style);

// The laid-out paragraphs of a display text, one QTextLayout per line of the text.
struct AIResponseBubbleTextFrame {
    struct Paragraph {
        std::unique_ptr<QTextLayout> layout;
        qsizetype start = 0;  // UTF-16 offset of the paragraph in the text
        double top = 0;       // relative to the text frame's origin, y down
    };
    std::vector<Paragraph> paragraphs;
    QList<QTextLayout::FormatRange> codeBlockBackgrounds;
    // The UTF-16 offset nearest a point in frame coordinates (y down from the frame's top).
    qsizetype offsetAt(QPointF point) const;
};

// Lays the text out for the view width and style. Safe off the main thread only when
// QFontDatabase::supportsThreadedFontRendering() holds.
AIResponseBubbleDisplayTextLayout buildDisplayTextLayout(const QString& text,
                                                         const AIResponseBubbleDisplayTextStyle& style,
                                                         double viewWidth);
