#include "plugins/model/PluginEnumToken.h"

QString normalizedEnumToken(const QString& text)
{
    const QString lowered = text.toLower();
    QString kept;
    kept.reserve(lowered.size());
    for (qsizetype i = 0; i < lowered.size(); ++i) {
        char32_t c = lowered.at(i).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < lowered.size() && lowered.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(lowered.at(i), lowered.at(i + 1));
            width = 2;
        }
        if (QChar::isLetterOrNumber(c)) kept.append(lowered.mid(i, width));
        i += width - 1;
    }
    return kept;
}
