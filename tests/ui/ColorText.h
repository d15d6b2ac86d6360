#pragma once

#include <QColor>
#include <QString>

// "r,g,b,a" with 0-255 channels: compared as text, a failing color reads at a glance.
inline QString rgba(const QColor& c)
{
    return QStringLiteral("%1,%2,%3,%4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
