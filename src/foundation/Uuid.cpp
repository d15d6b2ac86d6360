#include "foundation/Uuid.h"

#include <QUuid>

namespace Uuid {

QString make()
{
    return makeLower().toUpper();
}

QString makeLower()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool isValid(const QString& text)
{
    if (text.size() != 36) return false;
    for (int i = 0; i < 36; ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace Uuid
