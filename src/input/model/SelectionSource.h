#pragma once

#include <QString>

// Where a selection came from.
enum class SelectionSource { accessibilityAPI, menuBarAction, clipboard, hotkey, fileDrag, ocr };

// The case name, as diagnostics print it.
inline QString toString(SelectionSource source)
{
    switch (source) {
    case SelectionSource::accessibilityAPI: return QStringLiteral("accessibilityAPI");
    case SelectionSource::menuBarAction: return QStringLiteral("menuBarAction");
    case SelectionSource::clipboard: return QStringLiteral("clipboard");
    case SelectionSource::hotkey: return QStringLiteral("hotkey");
    case SelectionSource::fileDrag: return QStringLiteral("fileDrag");
    case SelectionSource::ocr: return QStringLiteral("ocr");
    }
    return QString();
}
