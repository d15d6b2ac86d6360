#include "ai/bubble/AIResponseBubbleDisplayText.h"

#include "ai/bubble/AIResponseBubblePalette.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <QTextLine>
#include <cmath>

namespace {
quint64 displayTextMix(quint64 seed, quint64 value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

QTextCharFormat displayTextFormat(AIResponseBubbleRichText::EntityKind kind,
                                  const AIResponseBubbleDisplayTextStyle& style)
{
    QTextCharFormat f;
    switch (kind) {
    case AIResponseBubbleRichText::EntityKind::inlineCode:
    case AIResponseBubbleRichText::EntityKind::codeBlock: {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(std::max(1, int(std::lround(style.fontSize - 1))));
        f.setFont(mono);
        QColor bg = style.textColor;
        bg.setAlphaF(0.08);
        f.setBackground(bg);
        break;
    }
    case AIResponseBubbleRichText::EntityKind::link:
        f.setForeground(AIResponseBubblePalette::accent());
        f.setFontUnderline(true);
        break;
    case AIResponseBubbleRichText::EntityKind::quote: {
        QColor c = style.textColor;
        c.setAlphaF(c.alphaF() * 0.68);
        f.setForeground(c);
        f.setFontItalic(true);
        break;
    }
    }
    return f;
}
}  // namespace

AIResponseBubbleRichText parseRichTextEntities(const QString& text)
{
    using Kind = AIResponseBubbleRichText::EntityKind;
    AIResponseBubbleRichText rich;
    rich.text = text;
    std::vector<bool> taken(size_t(text.size()), false);
    auto add = [&](Kind kind, qsizetype start, qsizetype length) {
        for (qsizetype i = start; i < start + length; ++i)
            if (taken[size_t(i)]) return;
        for (qsizetype i = start; i < start + length; ++i) taken[size_t(i)] = true;
        rich.entities.push_back({kind, start, length});
    };
    static const QRegularExpression codeBlock(QStringLiteral("```[^\\n]*\\n[\\s\\S]*?(```|$)"));
    static const QRegularExpression inlineCode(QStringLiteral("`[^`\\n]+`"));
    static const QRegularExpression link(QStringLiteral("https?://[^\\s<>\"'`]+[^\\s<>\"'`.,;:!?)\\]}]"));
    static const QRegularExpression quote(QStringLiteral("(?m)^>[^\\n]*"));
    for (const auto* re : {&codeBlock, &inlineCode, &link, &quote}) {
        Kind kind = re == &codeBlock    ? Kind::codeBlock
                    : re == &inlineCode ? Kind::inlineCode
                    : re == &link       ? Kind::link
                                        : Kind::quote;
        for (auto it = re->globalMatch(text); it.hasNext();) {
            auto m = it.next();
            if (m.capturedLength() > 0) add(kind, m.capturedStart(), m.capturedLength());
        }
    }
    std::sort(rich.entities.begin(), rich.entities.end(),
              [](const auto& a, const auto& b) { return a.start < b.start; });
    quint64 h = 1469598103934665603ULL;
    for (const auto& e : rich.entities) {
        h = displayTextMix(h, quint64(e.kind));
        h = displayTextMix(h, quint64(e.start));
        h = displayTextMix(h, quint64(e.length));
    }
    rich.entityHash = h;
    return rich;
}

QList<QTextLayout::FormatRange> richTextFormats(const AIResponseBubbleRichText& rich,
                                                const AIResponseBubbleDisplayTextStyle& style)
{
    QList<QTextLayout::FormatRange> formats;
    for (const auto& e : rich.entities) formats.append({int(e.start), int(e.length), displayTextFormat(e.kind, style)});
    return formats;
}

qsizetype AIResponseBubbleTextFrame::offsetAt(QPointF point) const
{
    if (paragraphs.empty()) return 0;
    const Paragraph* best = &paragraphs.front();
    for (const auto& p : paragraphs)
        if (point.y() >= p.top) best = &p;
    const QTextLayout& layout = *best->layout;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        if (point.y() < best->top + line.y() + line.height() || i == layout.lineCount() - 1)
            return best->start + line.xToCursor(point.x());
    }
    return best->start;
}

AIResponseBubbleDisplayTextLayout buildDisplayTextLayout(const QString& text,
                                                         const AIResponseBubbleDisplayTextStyle& style,
                                                         double viewWidth)
{
    AIResponseBubbleDisplayTextLayout result;
    double w = std::max(viewWidth, 1.0);
    const auto& in = style.contentInsets;
    double textWidth = std::max(w - in.left - in.right, 1.0);
    AIResponseBubbleRichText rich = parseRichTextEntities(text);
    QFont font = aiBubbleFont(style.fontSize, QFont::Medium);
    if (!style.fontName.isEmpty()) font.setFamily(style.fontName);

    auto frame = std::make_shared<AIResponseBubbleTextFrame>();
    double y = 0;
    double usedWidth = 0;
    qsizetype start = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& paragraphText : lines) {
        AIResponseBubbleTextFrame::Paragraph p;
        p.start = start;
        p.top = y;
        p.layout = std::make_unique<QTextLayout>(paragraphText, font);
        QList<QTextLayout::FormatRange> formats;
        for (const auto& e : rich.entities) {
            qsizetype s = std::max(e.start, start);
            qsizetype end = std::min(e.start + e.length, start + paragraphText.size());
            if (end > s) formats.append({int(s - start), int(end - s), displayTextFormat(e.kind, style)});
        }
        p.layout->setFormats(formats);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        p.layout->setTextOption(option);
        // Keeps the shaped glyphs: without it every paint shapes the paragraph again on the main
        // thread, the largest cost of a long streamed answer.
        p.layout->setCacheEnabled(true);
        p.layout->beginLayout();
        double ly = 0;
        for (;;) {
            QTextLine line = p.layout->createLine();
            if (!line.isValid()) break;
            line.setLineWidth(textWidth);
            line.setPosition(QPointF(0, ly));
            ly += line.height() + style.lineSpacing;
            usedWidth = std::max(usedWidth, line.naturalTextWidth());
        }
        p.layout->endLayout();
        y += ly;
        start += paragraphText.size() + 1;
        frame->paragraphs.push_back(std::move(p));
    }
    if (y > 0) y -= style.lineSpacing;  // no spacing after the last line
    result.text = text;
    result.frame = frame;
    result.viewWidth = w;
    result.textFrameOrigin = QPointF(in.left, in.top);
    result.contentWidth = textWidth;
    result.textWidth = std::max(std::ceil(std::min(usedWidth, textWidth)), 1.0);
    result.textHeight = std::max(std::ceil(y), 1.0);
    result.contentHeight = result.textHeight + in.top + in.bottom;
    result.styleSignature = style.signature();
    result.entityHash = rich.entityHash;
    result.utf16Count = text.size();
    return result;
}
