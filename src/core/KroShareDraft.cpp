#include "core/KroShareDraft.h"

#include <QStringList>

namespace QuivyxCore {

QString KroShareDraft::shareText() const
{
    QStringList paragraphs{title, result};
    if (includesOriginal && original && !original->isEmpty()) paragraphs.insert(1, *original);
    paragraphs.append(QStringLiteral("\u2014 ") + actionName + QStringLiteral(" \u00B7 Quivyx"));
    return paragraphs.join(QStringLiteral("\n\n"));
}

}  // namespace QuivyxCore
