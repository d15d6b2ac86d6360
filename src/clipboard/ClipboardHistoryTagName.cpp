#include "clipboard/ClipboardHistoryTagName.h"

#include <QTextBoundaryFinder>

std::optional<QString> normalizedClipboardHistoryTagName(const QString& name)
{
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    int characters = 0;
    qsizetype position = 0;
    while (characters < 24) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        position = next;
        ++characters;
    }
    if (characters == 24 && position < trimmed.size()) trimmed = trimmed.left(position).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}
