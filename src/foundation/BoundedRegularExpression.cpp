#include "foundation/BoundedRegularExpression.h"

QRegularExpression boundedRegularExpression(const QString& pattern, QRegularExpression::PatternOptions options)
{
    return QRegularExpression(
        QStringLiteral("(*LIMIT_MATCH=%1)(*LIMIT_DEPTH=%2)").arg(boundedRegexMatchLimit).arg(boundedRegexDepthLimit) +
            pattern,
        options);
}
