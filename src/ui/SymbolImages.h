#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

// The symbol names the kit and its callers use ("xmark", "info.circle", "trash", …) map through
// one table to SVGs we draw ourselves; they are template images, tinted when drawn.
namespace SymbolImages {
bool exists(const QString& symbolName);
QStringList names();
// The symbol at the point size, tinted, rendered for the device pixel ratio. Null when unknown.
// `weight` thickens the stroke a little for semibold or bold symbol configurations.
enum class Weight { regular, medium, semibold, bold };
QImage image(const QString& symbolName, double pointSize, const QColor& tint, qreal devicePixelRatio = 2.0,
             Weight weight = Weight::regular);
QIcon icon(const QString& symbolName, const QColor& tint, double pointSize = 16);
// Tints the alpha of a template image.
QImage tinted(const QImage& templateImage, const QColor& tint);
}  // namespace SymbolImages
