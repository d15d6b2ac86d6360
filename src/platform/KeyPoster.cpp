#include "platform/KeyPoster.h"

QString toString(SystemChord chord)
{
    switch (chord) {
    case SystemChord::copy: return QStringLiteral("copy");
    case SystemChord::cut: return QStringLiteral("cut");
    case SystemChord::paste: return QStringLiteral("paste");
    case SystemChord::selectAll: return QStringLiteral("selectAll");
    }
    return {};
}
