#pragma once

#include "feedback/ImageToastSession.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// The share poster: the prompt as a headline, the image on a framed panel, the metadata as info
// cards, the time and the brand line, on a paper background, as PNG.
namespace ImageToastPoster {
struct Inputs {
    QString headline;  // already trimmed; empty gives the default headline
    QImage image;
    QList<ImageToastMetadataChip> chips;
    QString generatedAt;  // "yyyy.MM.dd HH:mm"
};

struct Layout {
    double contentWidth = 0;
    int width = 0;
    int height = 0;
    QStringList headlineLines;
    QSizeF panelImageSize;
    double panelHeight = 0;
};

QFont headlineFont();
QStringList wrapPosterLines(const QString& text, const QFont& font, double maximumWidth);
Layout measure(const Inputs& inputs);
// PNG bytes, or none when the poster cannot be made (or its bitmap would pass `PosterBitmapCap`).
std::optional<QByteArray> render(const Inputs& inputs);
}  // namespace ImageToastPoster
