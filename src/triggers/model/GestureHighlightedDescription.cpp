#include "triggers/model/GestureHighlightedDescription.h"

#include "foundation/Localization.h"

#include <QRegularExpression>

namespace {
QString leftSwipe()
{
    return localized("Left Swipe");
}
QString rightSwipe()
{
    return localized("Right Swipe");
}
QString doubleTap()
{
    return localized("Double-tap");
}
}  // namespace

QString gestureSymbol(const QString& word)
{
    if (word == leftSwipe()) return QStringLiteral("\u2190");
    if (word == rightSwipe()) return QStringLiteral("\u2192");
    if (word == doubleTap()) return QStringLiteral("2\u00D7");
    return word;
}

AttributedText makeGestureHighlightedDescription(const QString& text, const QColor& plainColor,
                                                 const QColor& accentColor, const QFont& plainFont,
                                                 const QFont& accentFont, const QFont& symbolFont)
{
    AttributedText out;
    if (text.isEmpty()) return out;
    auto append = [&out](const QString& t, const QColor& c, const QFont& f) {
        if (t.isEmpty()) return;
        if (!out.isEmpty() && out.last().color == c && out.last().font == f)
            out.last().text += t;
        else
            out.append({t, c, f});
    };
    const QString pattern =
        QStringLiteral("(%1|%2|%3)|(%4|%5|%6)")
            .arg(QRegularExpression::escape(leftSwipe()), QRegularExpression::escape(rightSwipe()),
                 QRegularExpression::escape(doubleTap()), QRegularExpression::escape(localized("(Hold)")),
                 QRegularExpression::escape(QStringLiteral(" / ")), QRegularExpression::escape(QStringLiteral(" + ")));
    const QRegularExpression re(pattern);
    if (!re.isValid()) {
        append(text, plainColor, plainFont);
        return out;
    }
    qsizetype pos = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        append(text.mid(pos, m.capturedStart() - pos), plainColor, plainFont);
        if (!m.captured(1).isEmpty())
            append(gestureSymbol(m.captured(1)), plainColor, symbolFont);
        else
            append(m.captured(2), accentColor, accentFont);
        pos = m.capturedEnd();
    }
    append(text.mid(pos), plainColor, plainFont);
    return out;
}
