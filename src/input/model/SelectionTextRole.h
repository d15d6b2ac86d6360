#pragma once

#include <QString>

// How selected text is treated.
enum class SelectionTextRole { automatic, actionable, fileReference };

// The case name, as diagnostics print it.
inline QString toString(SelectionTextRole role)
{
    switch (role) {
    case SelectionTextRole::automatic: return QStringLiteral("automatic");
    case SelectionTextRole::actionable: return QStringLiteral("actionable");
    case SelectionTextRole::fileReference: return QStringLiteral("fileReference");
    }
    return QString();
}
